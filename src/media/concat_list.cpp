#include "media/concat_list.hpp"

#include "platform/files.hpp"

std::string concat_list_text(const std::vector<std::filesystem::path>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        out += "file '";
        for (char c : p.string()) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        out += "'\n";
    }
    return out;
}

bool write_concat_list(const std::filesystem::path& list_file, const std::vector<std::filesystem::path>& pieces,
                       std::string* error) {
    return platform::write_file_atomic(list_file, concat_list_text(pieces), error);
}

std::vector<std::string> concat_input_args(const std::filesystem::path& list_file) {
    return {"-f", "concat", "-safe", "0", "-i", list_file.string()};
}
