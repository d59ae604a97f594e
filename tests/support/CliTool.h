/*
 * Runs the quentiva command and other programs as child processes, and parses their JSON output.
 * RunProgram copies the test's environment, drops every locale variable, sets LC_ALL=C and then
 * applies the caller's changes. It starts the program with posix_spawnp and waits for it, then
 * reads stdout and stderr back from files in a temporary folder. TJsonReader parses text into
 * TJson values by recursive descent, and ParseJson rejects anything after the first value.
 */
#pragma once
// Drives the built quentiva command and other programs from the end-to-end tests: runs
// them under the C locale (so en_GB figures) with their output in files, and reads
// JSON back. RunTool needs QUENTIVA_CLI_PATH, which the test programs define.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// The process's environment array, read so the child starts from the test's own variables.
extern char** environ;

namespace quentiva::testing {

struct TRun {
    // Stays -1 when no child could be started.
    int Code = -1;
    std::string Out;
    std::string Err;
};

// Runs a program (argv[0], looked up on PATH) with no input and its output caught in
// files, under the C locale (so en_GB figures). `env` changes the rest of the test's
// environment: "NAME=value" sets a variable, "NAME" alone removes it. A program that
// cannot be started gives code -1 and says so in Err.
inline TRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // The folder lives until the function returns, so both output files are read before it is
    // removed.
    TTempFolder folder;
    const std::string outFile = folder.File("stdout"), errFile = folder.File("stderr");
    // posix_spawnp takes non-const char*, so the arguments are copied into strings that outlive
    // the call.
    std::vector<std::string> argvText = args;
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        // Entries without '=' are dropped; the map orders names and keeps one value per name.
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (auto it = vars.begin(); it != vars.end();)
        it = it->first.rfind("LC_", 0) == 0 || it->first == "LANG" || it->first == "LANGUAGE" ? vars.erase(it) : ++it;
    vars["LC_ALL"] = "C";
    for (const std::string& change : env) {
        const auto eq = change.find('=');
        if (eq == std::string::npos)
            vars.erase(change);
        else
            vars[change.substr(0, eq)] = change.substr(eq + 1);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without input, a program that reads stdin gets end of file instead of blocking the test.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The actions are released before the result is checked, so both paths free them.
    posix_spawn_file_actions_destroy(&actions);
    TRun run;
    if (spawned != 0) {
        run.Err = "cannot start " + args.front();
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    // A child killed by a signal is reported as 128 plus the signal number, as shells do, so
    // SIGKILL (9) gives 137.
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadWholeFile(outFile);
    run.Err = ReadWholeFile(errFile);
    return run;
}

// The built quentiva command with these arguments (see RunProgram).
inline TRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> command{QUENTIVA_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command, env);
}

// ---------------------------------------------------------------- a small JSON reader

struct TJson {
    // Kind tells which of B, N, S, A or Names/Values holds the value.
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool B = false;
    double N = 0;
    std::string S;
    std::vector<TJson> A;
    // An object's members: names and values at the same positions.
    std::vector<std::string> Names;
    std::vector<TJson> Values;

    // A linear search, so with duplicate keys the first one wins, and a missing key throws.
    const TJson& operator[](const std::string& key) const {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == key) return Values[i];
        throw std::runtime_error("no member " + key);
    }
    // at() throws for an index past the end; a value that is not an array has an empty A, so every
    // index throws.
    const TJson& operator[](std::size_t i) const { return A.at(i); }
};

class TJsonReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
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
    // fPos never passes the end, so at the end compare sees an empty substring and returns false.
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
            // JSON does not allow raw control characters inside a string.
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
            // Only "true" ends in "ue"; "false" ends in "se".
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

// The temporary reader lives until the end of the full expression, so its reference to text stays
// valid.
inline TJson ParseJson(const std::string& text) { return TJsonReader(text).Document(); }

}  // namespace quentiva::testing
