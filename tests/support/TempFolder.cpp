/*
 * Makes a uniquely named folder per test and removes it with all its contents on destruction, plus
 * whole-file byte reading and writing for the tests.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quentiva::testing {

TTempFolder::TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quentiva-test-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    fPath = pattern + "/";
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(fPath, ec);
}

std::string ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare file name has an empty parent, so no folder is made.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream out(fileName, std::ios::binary);
    out << bytes;
}

}  // namespace quentiva::testing
