#pragma once
// A fresh folder under the system's temporary folder for one test, removed with
// everything in it when the object goes; and whole files read and written as bytes.
#include <string>

namespace quentiva::testing {

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder with a trailing separator, so that Path() + "name" names something in it.
    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + name; }

private:
    std::string fPath;
};

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& fileName);
// Replaces the file with the bytes, creating its folder first.
void WriteWholeFile(const std::string& fileName, const std::string& bytes);

}  // namespace quentiva::testing
