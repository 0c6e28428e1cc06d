// A Problem built from one problem's traits: its case record and the functions on it. Only the files that
// build the descriptors include this.
//
// Traits T provides: Case; name; kinds(); example; statement and uuid (optional, for a judge's package); validate(text, file, cases*) as the validators declare it;
// generate(kind, size, seed, test); items(case); answer_lines(case); brute(case) (the answers of one case);
// explain(case, case_no, picture, answers); moves() (CaseMoves<Case>); format(cases) (a whole input);
// profile_plan(); profile_case(rng, kind, step) (one case of a step's size); startup_case(); gen_usage,
// gen_least_args and gen_input(args, why) (the command-line generator); optionally slow_kind, one of kinds()
// (without it, the first), and edge_candidates(seed) (without it, none). The stream forms call the validator
// overload validate_cases(TokenReader&, file, strict, KeptCases<Case>*) that P_validate.h declares.
#pragma once
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "explanation.h"
#include "problem.h"
#include "rng.h"
#include "shrink.h"
#include "validate_field.h"

template <typename T>
class CaseInput final : public ParsedInput {
public:
    CaseInput(std::vector<typename T::Case> cases, std::string file)
        : cases_(std::move(cases)), file_(std::move(file)), first_case_(1), case_count_(cases_.size()) {}
    // Some of an input's cases: cases[0] is case first_case of case_count.
    CaseInput(std::vector<typename T::Case> cases, std::string file, size_t first_case, size_t case_count)
        : cases_(std::move(cases)), file_(std::move(file)), first_case_(first_case), case_count_(case_count) {}

    InputSize size() const override {
        InputSize z{cases_.size(), 0};
        for (const auto& c : cases_) z.items += T::items(c);
        return z;
    }

    std::vector<size_t> answer_lines() const override {
        std::vector<size_t> lines;
        for (const auto& c : cases_) lines.push_back(T::answer_lines(c));
        return lines;
    }

    std::string brute_answers() const override {
        std::string out;
        for (const auto& c : cases_) out += T::brute(c);
        return out;
    }

    kit::Explanation explain(size_t case_no, bool picture, const std::vector<std::string>* answers) const override {
        if (case_no < 1 || case_no > case_count_ || case_no < first_case_ || case_no - first_case_ >= cases_.size()) {
            const size_t count = case_count_;
            kit::Explanation refused;
            refused.status = 1;
            refused.error = count == 0 ? file_ + " announces no cases"
                            : case_no >= 1 && case_no <= count
                                ? "case " + std::to_string(case_no) + " of " + file_ + " was not kept when it was read"
                                : "case " + std::to_string(case_no) + " is not in " + file_ + ", which has " +
                                      std::to_string(count) + (count == 1 ? " case" : " cases");
            return refused;
        }
        return T::explain(cases_[case_no - first_case_], case_no, picture, answers);
    }

    std::string case_alone(size_t case_no) const override { return T::format({cases_.at(case_no)}); }

    kit::ShrinkReport shrink(const kit::ShrinkGoal& goal) const override {
        return kit::shrink_cases(cases_, T::moves(), goal);
    }

private:
    std::vector<typename T::Case> cases_;
    std::string file_;
    size_t first_case_;
    size_t case_count_;
};

template <typename T>
class ProblemOf final : public Problem {
public:
    const std::string& name() const override { return name_; }
    const std::vector<std::string>& kinds() const override { return T::kinds(); }
    std::vector<std::string> edge_candidates(uint64_t seed) const override {
        if constexpr (requires { T::edge_candidates(seed); }) return T::edge_candidates(seed);
        else return {};
    }
    const std::string& slow_kind() const override {
        static const std::string kind = [] {
            if constexpr (requires { T::slow_kind; }) return std::string(T::slow_kind);
            else return T::kinds().front();
        }();
        return kind;
    }
    std::string_view example() const override { return T::example; }
    // A problem that no judge's package is made of (the tests' own) has neither.
    std::string_view statement() const override {
        if constexpr (requires { T::statement; }) return T::statement;
        else return "";
    }
    std::string_view uuid() const override {
        if constexpr (requires { T::uuid; }) return T::uuid;
        else return "";
    }

    std::optional<Fault> validate(std::string_view text, const std::string& file) const override {
        return T::validate(text, file, nullptr);
    }

    Parsed parse(std::string_view text, const std::string& file) const override {
        std::vector<typename T::Case> cases;
        if (std::optional<Fault> fault = T::validate(text, file, &cases)) return {nullptr, std::move(fault)};
        return {std::make_unique<CaseInput<T>>(std::move(cases), file), std::nullopt};
    }

    std::optional<Fault> validate_stream(TokenReader& in, const std::string& file, bool strict) const override {
        return validate_cases(in, file, strict, static_cast<KeptCases<typename T::Case>*>(nullptr));
    }

    Parsed parse_case(TokenReader& in, const std::string& file, size_t keep_case) const override {
        KeptCases<typename T::Case> kept;
        kept.only = static_cast<int64_t>(keep_case);
        if (std::optional<Fault> fault = validate_cases(in, file, false, &kept)) return {nullptr, std::move(fault)};
        const auto count = static_cast<size_t>(kept.read);
        return {std::make_unique<CaseInput<T>>(std::move(kept.cases), file, keep_case == 0 ? 1 : keep_case, count),
                std::nullopt};
    }

    std::string generate(const std::string& kind, SizeClass size, uint64_t seed, uint64_t test) const override {
        require_kind(kind);
        return T::generate(kind, size, seed, test);
    }

    ProfilePlan profile_plan() const override { return T::profile_plan(); }

    std::string profile_input(const std::string& kind, const ProfileStep& step, uint64_t seed) const override {
        require_kind(kind);
        // The stream depends on the seed alone, so an input's first draws (for example the range of the values,
        // which sets how many digits each item takes) are the same at every size: a seed's inputs differ in size,
        // not in make, and the medians follow the size.
        Rng rng = test_rng(seed, 0);
        std::vector<typename T::Case> cases;
        for (size_t c = 0; c < step.cases; ++c) cases.push_back(T::profile_case(rng, kind, step));
        return T::format(cases);
    }

    std::string startup_input() const override { return T::format({T::startup_case()}); }

    const char* gen_usage() const override { return T::gen_usage; }
    size_t gen_least_args() const override { return T::gen_least_args; }
    std::optional<std::string> gen_input(const std::vector<std::string>& args, std::string& why) const override {
        return T::gen_input(args, why);
    }

private:
    void require_kind(const std::string& kind) const {
        const std::vector<std::string>& all = T::kinds();
        if (std::find(all.begin(), all.end(), kind) == all.end())
            throw std::invalid_argument("no generator kind '" + kind + "' for " + name_);
    }

    std::string name_ = T::name;
};
