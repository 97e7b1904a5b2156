#include "FieldRow.h"

#include <algorithm>
#include <cstdint>

namespace {

// Splits total among the items in proportion to their weights, rounded so
// that the parts add up to total.
std::vector<int> Shares(const std::vector<std::int64_t>& weights, std::int64_t total)
{
    std::int64_t sum = 0;
    for (const std::int64_t w : weights)
        sum += w;
    std::vector<int> shares;
    std::int64_t soFar = 0, given = 0;
    for (const std::int64_t w : weights) {
        soFar += w;
        const std::int64_t upTo = sum > 0 ? soFar * total / sum : 0;
        shares.push_back(static_cast<int>(upTo - given));
        given = upTo;
    }
    return shares;
}

} // namespace

std::vector<RowPlace> WidenRow(const std::vector<RowItem>& items, int leftLimit, int rightLimit)
{
    std::vector<RowPlace> places;
    std::vector<std::int64_t> lacks, spares;
    std::int64_t lacking = 0, spare = 0;
    for (const RowItem& item : items) {
        places.push_back({item.left, item.width});
        lacks.push_back(std::max(0, item.need - item.width));
        spares.push_back(std::max(0, item.width - item.need));
        lacking += lacks.back();
        spare += spares.back();
    }
    if (items.empty() || lacking == 0)
        return places;
    const int left = items.front().left;
    const int right = items.back().left + items.back().width;
    const int roomRight = std::max(0, rightLimit - right);
    const int roomLeft = std::max(0, left - leftLimit);
    // The room beside the row first; then what fields beside them do not need.
    const std::int64_t outside = std::min<std::int64_t>(lacking, roomRight + roomLeft);
    const std::int64_t lent = std::min(lacking - outside, spare);
    const std::vector<int> gains = Shares(lacks, outside + lent);
    const std::vector<int> losses = Shares(spares, lent);
    int x = left - std::max(0, static_cast<int>(outside) - roomRight);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            x += items[i].left - (items[i - 1].left + items[i - 1].width); // the gap as it was
        places[i] = {x, items[i].width + gains[i] - losses[i]};
        x += places[i].width;
    }
    return places;
}
