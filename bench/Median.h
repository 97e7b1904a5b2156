#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The middle of the runs, the mean of the two middle ones for an even count;
// 0 for none. Steadier than the mean on a machine shared with other work.
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace bench
