// An entry of a patch store and the store itself: the entries are the data, the list the
// window shows is a view of them, its labels made from the entries and its selection the
// user's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/fit.h"
#include "library/patch_list.h"
#include "voice/voice.h"

namespace korvane {

// Unique among the entries of both stores for the whole run; never 0.
using EntryId = std::uint64_t;

// Where an entry came from: the dump file as it was handed to the import, and the voice's
// number in that dump (1-32; 1 for a single-voice dump).
struct EntryOrigin {
    std::string file;
    int voice = 0;

    bool operator==(const EntryOrigin&) const = default;
};

// What an entry held before Fit to DX9 or an edit first changed it.
struct OriginalVoice {
    PackedVoice record{};
    std::string name;

    bool operator==(const OriginalVoice&) const = default;
};

struct Entry {
    EntryId id = 0;
    int number = 0;    // the "[nnn]" of its label
    std::string name;  // UTF-8, as the label shows it
    PackedVoice record{};
    EntryOrigin origin;
    // Nothing until Fit to DX9 or an edit changes it.
    std::optional<OriginalVoice> original;
    // What the last fit did, while the record is the one it left.
    std::optional<FitReport> fit;
};

// The label the list shows for an entry: "[%03d] " and its name.
std::string EntryLabel(const Entry& entry);

// The entries of one store in list order, kept together with the list that shows them: entry
// i is shown at position i.
class PatchStore {
  public:
    PatchStore(PatchList& view, int capacity, EntryId& lastId)
        : list(view), capacity_(capacity), lastId_(lastId) {}
    PatchStore(const PatchStore&) = delete;
    PatchStore& operator=(const PatchStore&) = delete;

    // The view. Its selection is the store's selection; its labels must not be changed but
    // through the store.
    PatchList& list;

    int Count() const { return static_cast<int>(entries_.size()); }
    int capacity() const { return capacity_; }
    const Entry& operator[](int position) const {
        return entries_[static_cast<std::size_t>(position)];
    }
    const PackedVoice& Record(int position) const { return (*this)[position].record; }
    std::span<const Entry> Entries() const { return entries_; }
    // The position of the entry with `id`, or nothing.
    std::optional<int> PositionOf(EntryId id) const;
    std::vector<EntryId> SelectedIds() const;
    // Selects exactly the entries of `ids` that the store holds.
    void SelectIds(const std::vector<EntryId>& ids);

    // Adds the entry after the last one, with a new id unless it has one; its position, or
    // nothing when the store is full or the view refused it.
    std::optional<int> Append(Entry entry);
    // Puts the entry at `position` (0..Count()); false when it was refused.
    bool Insert(int position, Entry entry);
    void Remove(int position);
    void RemoveAll();
    // Replaces the entry at `position`, its label shown anew when it changed; the entry's
    // selection stays.
    void Replace(int position, Entry entry);
    // Puts `entries` in place of every entry, the list shown anew; nothing stays selected.
    void Assign(std::vector<Entry> entries);
    // A new id, for an entry made elsewhere.
    EntryId NewId() { return ++lastId_; }

  private:
    std::vector<Entry> entries_;
    int capacity_;
    EntryId& lastId_;
};

}  // namespace korvane
