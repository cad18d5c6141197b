// The split-and-splice chain as a list of steps.
#include "editing/job_chain.hpp"

#include <filesystem>
#include <system_error>

#include "editing/cut_recipes.hpp"
#include "media/concat_list.hpp"

namespace editing {

namespace {
std::optional<unsigned long long> size_of(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return n;
}
}  // namespace

Chain splice_chain(const std::vector<SplicePiece>& pieces, const std::string& list, const Args& concat_codec,
                   const std::string& result) {
    Chain c;
    for (const auto& p : pieces) {
        if (!p.args.empty()) c.steps.push_back({p.args, {}, p.length});
        c.temp_files.push_back(p.path);
    }
    c.temp_files.push_back(list);
    c.result = result;
    c.steps.push_back({{},
                       [pieces, list, concat_codec, result](const std::string&, Args& args, std::string& why) {
                           std::vector<std::filesystem::path> kept;
                           for (const auto& p : pieces) {
                               if (piece_usable(size_of(p.path))) {
                                   kept.emplace_back(p.path);
                               } else if (!p.optional) {
                                   why = "missing piece: " + p.path;
                                   return false;
                               }
                           }
                           if (kept.empty()) {
                               why = "no pieces to join";
                               return false;
                           }
                           if (!write_concat_list(list, kept, &why)) return false;
                           args = concat_args(list, concat_codec, result);
                           return true;
                       },
                       std::nullopt});
    return c;
}

Chain entries_chain(const std::vector<ConcatEntry>& entries, const std::string& list, const Args& codec,
                    const std::string& result, std::optional<double> length) {
    Chain c;
    c.temp_files.push_back(list);
    c.result = result;
    c.steps.push_back({{},
                       [entries, list, codec, result](const std::string&, Args& args, std::string& why) {
                           if (!write_concat_entries(list, entries, &why)) return false;
                           args = concat_args(list, codec, result);
                           return true;
                       },
                       length});
    return c;
}

}  // namespace editing
