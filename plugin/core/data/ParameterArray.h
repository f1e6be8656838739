#pragma once

#include "parameters/Parameter.h"
#include "parameters/SmoothedParameter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace velkora
{
class RuntimeNotifyer;
class SmoothManager;

// A fixed row of owned parameters of one kind, built once. A smoothed row keeps
// a parallel row of SmoothedParameters, each built right after its element so
// that the manager sees them in the same order as single parameters.
template <typename Kind>
class ParameterArray
{
public:
    using Factory = std::function<std::unique_ptr<Kind>(int index)>;

    ParameterArray() = default;

    ParameterArray(int count, const Factory& make)
    {
        elements.reserve(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index)
            elements.push_back(make(index));
    }

    // Without a manager (the morph copies) the smoothers exist but are never processed.
    ParameterArray(int count, const Factory& make, SmoothManager* manager, RuntimeNotifyer* notifyer)
    {
        elements.reserve(static_cast<std::size_t>(count));
        smoothed.reserve(static_cast<std::size_t>(count));
        for (int index = 0; index < count; ++index)
        {
            elements.push_back(make(index));
            smoothed.push_back(std::make_unique<SmoothedParameter>(manager, elements.back().get(), notifyer));
        }
    }

    ParameterArray(ParameterArray&&) noexcept = default;
    ParameterArray& operator=(ParameterArray&& other) noexcept
    {
        // Smoothers first: the old ones must go while their elements still exist.
        smoothed = std::move(other.smoothed);
        elements = std::move(other.elements);
        return *this;
    }

    Kind& operator[](int index) const { return *elements[static_cast<std::size_t>(index)]; }
    int size() const { return static_cast<int>(elements.size()); }
    bool is_smoothed() const { return !smoothed.empty(); }
    // Null for rows without smoothing.
    SmoothedParameter* get_smoothed(int index) const
    {
        return smoothed.empty() ? nullptr : smoothed[static_cast<std::size_t>(index)].get();
    }

private:
    // Declared first, destroyed last: a smoother still refers to its element when it goes.
    std::vector<std::unique_ptr<Kind>> elements;
    std::vector<std::unique_ptr<SmoothedParameter>> smoothed;
};
}  // namespace velkora
