#pragma once
#include <algorithm>
// Helpers of the annotation tests: a document set up on a generated media
// file, and expectations for the list and folder dialogs.
#include <wx/listbox.h>

#include <filesystem>
#include <string>
#include <vector>

#include "annotations/list_dialog.hpp"
#include "annotations/split_folder_dialog.hpp"
#include "app/main_frame.hpp"
#include "app/wx_text.hpp"
#include "platform/files.hpp"
#include "platform/temp_files.hpp"
#include "support/dialogs.hpp"
#include "support/harness.hpp"

namespace annot_test {

inline bool has_tone(const testing_support::SoundRecorder& s, int hz, int ms) {
    return std::find(s.tones.begin(), s.tones.end(), std::make_pair(hz, ms)) != s.tones.end();
}

inline std::string status(MainFrame* f) { return testing_support::label_text(f->lbl_status); }


// What the opening of a file leaves behind: the opened file, a working copy
// in the temporary folder and the probed duration.
inline void otvori(MainFrame* f, const std::filesystem::path& media) {
    auto work = platform::fresh_temp_path(".work" + media.extension().string());
    std::filesystem::copy_file(media, work);
    f->original_path = media.string();
    f->filepath = work.string();
    f->duration = testing_support::probe_duration(work);
    f->_generacija++;
}

// Answers one showing of a ListDialog: selects `sel` (unless negative) and
// ends with `rc`; the items shown are kept in *items.
class ExpectList : public wxExpectModalBase<ListDialog, ExpectList> {
public:
    ExpectList(int sel, int rc, std::vector<std::string>* items = nullptr, int* shown_sel = nullptr)
        : sel_(sel), rc_(rc), items_(items), shown_sel_(shown_sel) {}

protected:
    int OnInvoked(ListDialog* d) const override {
        if (items_) {
            items_->clear();
            for (unsigned i = 0; i < d->lista->GetCount(); ++i) items_->push_back(u8(d->lista->GetString(i)));
        }
        if (shown_sel_) *shown_sel_ = d->lista->GetSelection();
        if (sel_ >= 0) d->lista->SetSelection(sel_);
        return rc_;
    }

private:
    int sel_, rc_;
    std::vector<std::string>* items_;
    int* shown_sel_;
};

// Answers the split folder dialog with `path` typed in its field.
class ExpectFolder : public wxExpectModalBase<SplitFolderDialog, ExpectFolder> {
public:
    ExpectFolder(std::string path, int rc = wxID_OK, std::string* offered = nullptr)
        : path_(std::move(path)), rc_(rc), offered_(offered) {}

protected:
    int OnInvoked(SplitFolderDialog* d) const override {
        if (offered_) *offered_ = u8(d->polje->GetValue());
        d->polje->SetValue(wxs(path_));
        return rc_;
    }

private:
    std::string path_;
    int rc_;
    std::string* offered_;
};

}  // namespace annot_test
