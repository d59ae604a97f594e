#pragma once
// Drives the built quentiva command from the end-to-end tests: runs it under the C
// locale (so en_GB figures) with its output in files, and reads its JSON back.
// Needs QUENTIVA_CLI_PATH, which the command-line test program defines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempFolder.h"

extern char** environ;

namespace quentiva::testing {

struct TRun {
    int Code = -1;
    std::string Out;
    std::string Err;
};

inline TRun RunTool(const std::vector<std::string>& args) {
    const std::string cli = QUENTIVA_CLI_PATH;
    TTempFolder folder;
    const std::string outFile = folder.File("stdout"), errFile = folder.File("stderr");
    std::vector<std::string> argvText{cli};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0) continue;
        envText.push_back(entry);
    }
    envText.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + cli);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    TRun run;
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadWholeFile(outFile);
    run.Err = ReadWholeFile(errFile);
    return run;
}

// ---------------------------------------------------------------- a small JSON reader

struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool B = false;
    double N = 0;
    std::string S;
    std::vector<TJson> A;
    // An object's members: names and values at the same positions.
    std::vector<std::string> Names;
    std::vector<TJson> Values;

    const TJson& operator[](const std::string& key) const {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == key) return Values[i];
        throw std::runtime_error("no member " + key);
    }
    const TJson& operator[](std::size_t i) const { return A.at(i); }
};

class TJsonReader {
public:
    explicit TJsonReader(const std::string& text) : fText(text) {}
    TJson Document() {
        TJson value = Value();
        Space();
        if (fPos != fText.size()) Fail("text after the document");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(fPos));
    }
    void Space() {
        while (fPos < fText.size() && std::string(" \t\r\n").find(fText[fPos]) != std::string::npos) ++fPos;
    }
    bool Take(const std::string& word) {
        if (fText.compare(fPos, word.size(), word) != 0) return false;
        fPos += word.size();
        return true;
    }
    std::string Text() {
        if (!Take("\"")) Fail("expected a string");
        std::string out;
        while (fPos < fText.size() && fText[fPos] != '"') {
            char c = fText[fPos++];
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (fPos >= fText.size()) Fail("cut escape");
            c = fText[fPos++];
            switch (c) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    const unsigned code = static_cast<unsigned>(std::stoul(fText.substr(fPos, 4), nullptr, 16));
                    fPos += 4;
                    if (code >= 0x80) Fail("only ASCII escapes are expected");
                    out += static_cast<char>(code);
                    break;
                }
                default: out += c;
            }
        }
        if (!Take("\"")) Fail("unterminated string");
        return out;
    }
    TJson Value() {
        Space();
        TJson v;
        if (Take("null")) return v;
        if (Take("true") || Take("false")) {
            v.Kind = TJson::Bool;
            v.B = fText[fPos - 1] == 'e' && fText[fPos - 2] == 'u';
            return v;
        }
        if (fPos < fText.size() && fText[fPos] == '"') {
            v.Kind = TJson::String;
            v.S = Text();
            return v;
        }
        if (Take("[")) {
            v.Kind = TJson::Array;
            Space();
            if (Take("]")) return v;
            do v.A.push_back(Value());
            while ((Space(), Take(",")));
            Space();
            if (!Take("]")) Fail("expected ]");
            return v;
        }
        if (Take("{")) {
            v.Kind = TJson::Object;
            Space();
            if (Take("}")) return v;
            do {
                Space();
                std::string key = Text();
                Space();
                if (!Take(":")) Fail("expected :");
                v.Names.push_back(std::move(key));
                v.Values.push_back(Value());
                Space();
            } while (Take(","));
            if (!Take("}")) Fail("expected }");
            return v;
        }
        const std::size_t start = fPos;
        while (fPos < fText.size() && std::string("+-0123456789.eE").find(fText[fPos]) != std::string::npos) ++fPos;
        if (start == fPos) Fail("unexpected character");
        v.Kind = TJson::Number;
        std::size_t used = 0;
        v.N = std::stod(fText.substr(start, fPos - start), &used);
        if (used != fPos - start) Fail("bad number");
        return v;
    }
    const std::string& fText;
    std::size_t fPos = 0;
};

inline TJson ParseJson(const std::string& text) { return TJsonReader(text).Document(); }

}  // namespace quentiva::testing
