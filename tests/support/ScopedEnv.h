#pragma once
// Sets or unsets an environment variable for the life of the object and puts the
// old value back after.
#include <stdlib.h>

#include <optional>
#include <string>

namespace quentiva::testing {

class TScopedEnv {
public:
    // Without a value the variable is unset.
    TScopedEnv(const char* name, const std::optional<std::string>& value) : fName(name) {
        if (const char* old = ::getenv(name)) fOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~TScopedEnv() {
        if (fOld)
            ::setenv(fName.c_str(), fOld->c_str(), 1);
        else
            ::unsetenv(fName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string fName;
    std::optional<std::string> fOld;
};

}  // namespace quentiva::testing
