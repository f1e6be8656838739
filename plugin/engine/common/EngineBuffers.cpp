/*
 * Gives each engine buffer its fixed channel count and the block's length; the constructor sizes
 * them through the same path.
 */
#include "common/EngineBuffers.h"

#include <algorithm>

namespace velkora
{
EngineBuffers::EngineBuffers(int size)
{
    set_block_size(size);
}

void EngineBuffers::set_block_size(int size)
{
    block_size = std::max(1, size);
    for (std::size_t index = 0; index < buffers.size(); ++index)
    {
        buffers[index].setSize(CHANNEL_COUNTS[index], block_size);
        buffers[index].clear();
    }
}
}  // namespace velkora
