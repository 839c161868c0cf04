/*
 * Lists what lies under a path, using a stack of folders still to read and a set of the resolved
 * paths already taken. Each folder's entries are gathered and sorted, then split into files,
 * folders to walk and skipped entries. Trouble below the root is noted in skipped and the walk
 * goes on.
 */
#include "collection/folder_walk.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "files/file_system.h"

namespace korvane::collection {

namespace fs = std::filesystem;

namespace {

// The folder's identity: its path with every link resolved.
fs::path Identity(const fs::path& folder) {
    // If the links cannot be resolved, the path as given serves as the identity, so the walk still
    // has a key for the folder.
    std::error_code ec;
    fs::path canonical = fs::canonical(folder, ec);
    return ec ? folder : canonical;
}

}  // namespace

Walk WalkFiles(const fs::path& root) {
    Walk walk;
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    // status may set the error code for a missing path too, so the code is compared to tell a path
    // that is gone from one that cannot be reached.
    if (ec || !fs::exists(status)) {
        // Gone: nothing to read, and whatever the library held under it goes.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            walk.complete = false;
            walk.skipped.push_back({files::PathText(root), "cannot be looked at"});
        } else {
            walk.skipped.push_back({files::PathText(root), "not found"});
        }
        return walk;
    }
    if (fs::is_regular_file(status)) {
        walk.files.push_back(root);
        return walk;
    }
    if (!fs::is_directory(status)) {
        walk.skipped.push_back({files::PathText(root), "not a regular file"});
        return walk;
    }

    // The root counts as walked from the start, so a link further down that leads back to it is
    // not followed.
    std::set<fs::path> walked{Identity(root)};
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        std::vector<fs::path> entries;
        fs::directory_iterator it(folder, ec);
        if (ec) {
            walk.skipped.push_back({files::PathText(folder), "folder cannot be read"});
            if (folder == root)
                walk.complete = false;
            continue;
        }
        // A failed increment ends the iteration; the test after the loop reports it, and the
        // entries read so far are still handled.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            entries.push_back(it->path());
        }
        if (ec) {
            walk.skipped.push_back({files::PathText(folder), "folder cannot be read"});
            ec.clear();
        }
        // Directory iteration has no promised order; sorting makes the result repeatable.
        std::sort(entries.begin(), entries.end());
        std::vector<fs::path> folders;
        for (const fs::path& entry : entries) {
            const fs::file_status entryStatus = fs::status(entry, ec);
            if (ec) {
                walk.skipped.push_back({files::PathText(entry), "cannot be looked at"});
                ec.clear();
            } else if (fs::is_directory(entryStatus)) {
                // The identity is recorded when the folder is queued, not when it is read, so two
                // links to one folder side by side queue it once.
                if (walked.insert(Identity(entry)).second)
                    folders.push_back(entry);
            } else if (fs::is_regular_file(entryStatus)) {
                // Files are not checked for identity: one reached through two links is listed
                // under both paths.
                walk.files.push_back(entry);
            } else {
                walk.skipped.push_back({files::PathText(entry), "not a regular file"});
            }
        }
        // Taken from the back: the first folder by name is walked first.
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
    return walk;
}

}  // namespace korvane::collection
