#include <gtest/gtest.h>
TEST(Recipe, Placeholder) {}
