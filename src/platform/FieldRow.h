#pragma once

#include <vector>

// A run of fields on one row of a dialog, with the buttons that go with them
// (such as the step buttons either side), left to right.
struct RowItem {
    int left = 0;
    int width = 0;
    int need = 0; // the width its text wants; a button's own width
};

struct RowPlace {
    int left = 0;
    int width = 0;
    bool operator==(const RowPlace&) const = default;
};

// Fields whose text outgrows them widen into the free room beside the run,
// right of it first, then left, never past the limits; then into what the
// other fields do not need of their width. The order and the gaps stay. Short
// of room, each field gets its share of what there is, in proportion to what
// it lacks, and the rest is left to a smaller font.
std::vector<RowPlace> WidenRow(const std::vector<RowItem>& items, int leftLimit, int rightLimit);
