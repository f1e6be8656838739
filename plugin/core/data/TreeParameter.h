#pragma once

#include "parameters/Parameter.h"

#include <utility>
#include <vector>

namespace velkora
{
// A parameter that joins its owner's tree once it is built, so the tree lists
// the members in declaration order without a second, hand-kept list.
template <typename Kind> class TreeParameter : public Kind
{
public:
    template <typename... Arguments>
    explicit TreeParameter(std::vector<Parameter*>& tree, Arguments&&... arguments)
        : Kind(std::forward<Arguments>(arguments)...)
    {
        tree.push_back(this);
    }
};
}  // namespace velkora
