// What a patch store needs of the list that shows its entries: labels in order, and which
// of them are selected. The window implements it over its list widgets; MemoryPatchList
// serves the tests and the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class PatchList {
  public:
    virtual ~PatchList() = default;

    virtual int Count() const = 0;
    // Appends a label after the last entry; gives its position, or nothing when refused.
    virtual std::optional<int> Append(std::string_view label) = 0;
    // Label at a position (empty for a position outside the list).
    virtual std::string Label(int position) const = 0;
    virtual void Delete(int position) = 0;
    virtual bool Insert(int position, std::string_view label) = 0;
    // Selected positions in ascending order.
    virtual std::vector<int> SelectedPositions() const = 0;
    // Selects or deselects every entry.
    virtual void SetAllSelected(bool selected) = 0;
    // Selects the entries first..last (inclusive, clipped to the list); others keep theirs.
    virtual void SelectRange(int first, int last) = 0;
    // Selects one entry; others keep their selection.
    virtual void Select(int position) = 0;
    virtual void RemoveAll() = 0;
    // Scrolls the list so that the entry at `position` is in view. A list that is never
    // seen ignores it.
    virtual void ShowEntry(int position) { (void)position; }
};

// A plain in-memory list. `capacity` makes Append and Insert refuse beyond that many
// entries (to exercise a refusing list); by default it accepts any number.
class MemoryPatchList : public PatchList {
  public:
    MemoryPatchList() = default;
    explicit MemoryPatchList(int capacity) : capacity_(capacity) {}

    int Count() const override;
    std::optional<int> Append(std::string_view label) override;
    std::string Label(int position) const override;
    void Delete(int position) override;
    bool Insert(int position, std::string_view label) override;
    std::vector<int> SelectedPositions() const override;
    void SetAllSelected(bool selected) override;
    void SelectRange(int first, int last) override;
    void Select(int position) override;
    void RemoveAll() override;
    void ShowEntry(int position) override { shown_.push_back(position); }

    bool IsSelected(int position) const;
    // Every position ShowEntry was given, in order.
    const std::vector<int>& ShownEntries() const { return shown_; }

  private:
    struct Entry {
        std::string label;
        bool selected = false;
    };
    std::vector<Entry> entries_;
    std::vector<int> shown_;
    int capacity_ = -1;
};

}  // namespace korvane
