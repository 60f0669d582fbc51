// Access to the published Hosek-Wilkie RGB coefficient dataset (HosekWilkieData.cpp). Read-only
// tables, safe from any thread.
#pragma once

#include <cstddef>

namespace kycore::hosek {

// Channel 0 red, 1 green, 2 blue. Layout: [albedo 0..1][turbidity 1..10][control point 0..5]
// [parameter A B C D E F G I H].
const float* distributionTable(int channel);
// Layout: [albedo 0..1][turbidity 1..10][control point 0..5].
const float* radianceTable(int channel);

}  // namespace kycore::hosek
