#pragma once
// A small JSON writer: objects, arrays, text with full escaping, and numbers in
// their shortest text that reads back to the same double (non-finite numbers,
// which JSON cannot hold, are written as null). Output is indented by two spaces.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva::cli {

class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the current object.
    void Key(std::string_view name);

    void String(std::string_view text);
    void Number(double value);
    void Integer(std::int64_t value);
    void Bool(bool value);
    void Null();
    // A number, or null when there is none.
    void OptionalNumber(const std::optional<double>& value);

    // Shorthands for a member of the current object.
    void Member(std::string_view name, std::string_view text) { Key(name); String(text); }
    void Member(std::string_view name, const char* text) { Key(name); String(text); }
    void Member(std::string_view name, double value) { Key(name); Number(value); }
    void MemberInteger(std::string_view name, std::int64_t value) { Key(name); Integer(value); }
    void MemberBool(std::string_view name, bool value) { Key(name); Bool(value); }

    // The document written so far; complete once every object and array is closed.
    const std::string& Text() const { return fText; }
    bool Complete() const { return fStack.empty() && fWroteRoot; }

    // The JSON string literal of a text, quotes included; invalid UTF-8 becomes U+FFFD.
    static std::string Quoted(std::string_view text);
    // Shortest round-trip text of a finite double; "null" otherwise.
    static std::string NumberText(double value);

private:
    struct TLevel {
        bool IsObject = false;
        int Count = 0;
        bool KeyPending = false;
    };
    void BeforeValue();
    void Open(char bracket, bool isObject);
    void Close(char bracket, bool isObject);
    void NewLine();

    std::string fText;
    std::vector<TLevel> fStack;
    bool fWroteRoot = false;
};

}  // namespace quentiva::cli
