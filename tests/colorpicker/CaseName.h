// Names table-driven test cases after their `name` field, as a valid test name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string out;
        bool upper = true;
        for (const char* p = info.param.name; *p; ++p) {
            const unsigned char ch = static_cast<unsigned char>(*p);
            if (std::isalnum(ch)) {
                out += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
                upper = false;
            } else {
                upper = true;
            }
        }
        return out;
    }
};
