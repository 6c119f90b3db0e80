#pragma once

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pvbench {

// One line of key=value pairs, as each benchmark case prints its figures.
class KeyLine {
  public:
    // The value as `format` writes it.
    template <typename T>
    void Add(const char* key, const char* format, T value) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, format, value);
        line_ += line_.empty() ? "" : " ";
        line_ += key;
        line_ += '=';
        line_ += buf;
    }
    void Print() const {
        std::printf("%s\n", line_.c_str());
        std::fflush(stdout);
    }

  private:
    std::string line_;
};

// The cases named on the command line (each `Case` has a `name`), every case when none is
// named; nothing when a name is unknown, after listing the known ones on stderr.
template <typename Case, size_t N>
std::optional<std::vector<const Case*>> ChooseCases(const Case (&cases)[N], int argc, char** argv) {
    std::vector<const Case*> chosen;
    for (int i = 1; i < argc; ++i) {
        const Case* found = nullptr;
        for (const Case& c : cases) {
            if (std::strcmp(c.name, argv[i]) == 0) {
                found = &c;
            }
        }
        if (!found) {
            std::fprintf(stderr, "unknown case %s; the cases are:", argv[i]);
            for (const Case& c : cases) {
                std::fprintf(stderr, " %s", c.name);
            }
            std::fprintf(stderr, "\n");
            return std::nullopt;
        }
        chosen.push_back(found);
    }
    if (chosen.empty()) {
        for (const Case& c : cases) {
            chosen.push_back(&c);
        }
    }
    return chosen;
}

}  // namespace pvbench
