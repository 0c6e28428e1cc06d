// A wrong exitorder solution for the kit's tests: right in every step but its comparator, which orders two
// departures at the same moment by the difference of their labels, as a qsort comparator often does. With one
// label near -2^31 and the other positive the difference wraps and the larger label counts first. The least
// input that shows it: two items whose exit keys are equal and whose labels lie more than 2^31 - 1 apart.
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Event {
    int key;
    int label;
};

struct Item {
    int position;
    int label;
};

int by_key_then_label(const void* a, const void* b) {
    const Event* x = static_cast<const Event*>(a);
    const Event* y = static_cast<const Event*>(b);
    if (x->key != y->key) return x->key < y->key ? -1 : 1;
    return x->label - y->label;
}

int by_position(const void* a, const void* b) {
    const Item* x = static_cast<const Item*>(a);
    const Item* y = static_cast<const Item*>(b);
    return x->position < y->position ? -1 : x->position > y->position ? 1 : 0;
}

}  // namespace

int main() {
    int t = 0;
    if (std::scanf("%d", &t) != 1) return 0;
    while (t-- > 0) {
        int n = 0, length = 0, k = 0;
        if (std::scanf("%d%d%d", &n, &length, &k) != 3 || n < 1) return 1;
        std::vector<Item> items(static_cast<size_t>(n));
        std::vector<Event> events(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (std::scanf("%d%d", &items[i].position, &items[i].label) != 2) return 1;
            events[i] = {items[i].label > 0 ? length - items[i].position : items[i].position, items[i].label};
        }
        std::qsort(events.data(), events.size(), sizeof(Event), by_key_then_label);
        std::qsort(items.data(), items.size(), sizeof(Item), by_position);
        size_t lo = 0, hi = items.size() - 1;
        int answer = 0;
        for (int i = 0; i < k; ++i) {
            const size_t at = static_cast<size_t>(i);
            if (i + 1 < n && events[at].key == events[at + 1].key && items[hi].label < items[lo].label) {
                const Item left = items[lo];
                items[lo] = items[hi];
                items[hi] = left;
            }
            answer = events[at].label > 0 ? items[hi--].label : items[lo++].label;
        }
        std::printf("%d\n", answer);
    }
    return 0;
}
