/*
 * Gives each test a fresh folder and a scoped environment variable, and reads and writes whole
 * files in binary. TTempFolder makes a uniquely named folder under the system temporary directory
 * with mkdtemp and deletes it, with everything in it, when destroyed. TScopedEnv remembers a
 * variable's earlier value and puts it back, or unsets it, when destroyed. Neither can be copied.
 */
#pragma once
// A temporary folder per test, and QUENTIVA_HOME / QUENTIVA_CONFIG_HOME pointed into it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace quentiva::testing {

class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs the string's writable
        // buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "quentiva-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // The trailing slash lets callers append a file name directly.
        fPath = pattern + "/";
    }
    ~TTempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// Sets an environment variable for the lifetime of the object, restoring it after.
class TScopedEnv {
public:
    // Without a value the variable is unset.
    TScopedEnv(const char* name, const std::optional<std::string>& value) : fName(name) {
        // The old value is copied before setenv can change what getenv pointed to.
        if (const char* old = ::getenv(name)) fOld = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~TScopedEnv() {
        if (fOld) ::setenv(fName, fOld->c_str(), 1);
        else ::unsetenv(fName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name passed in must outlive the object.
    const char* fName;
    std::optional<std::string> fOld;
};

inline std::string ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& fileName, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
    std::ofstream out(fileName, std::ios::binary);
    out << text;
}

}  // namespace quentiva::testing
