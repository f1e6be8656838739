#include "exit_codes.h"
#include "output_stream.h"
#include "plugin_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harness
{
void leave(ExitCode code)
{
    std::_Exit(static_cast<int>(code));
}
}  // namespace harness

int main(int argc, char** argv)
{
    using namespace harness;
    if (argc != 3 && argc != 4)
        leave(ExitCode::bad_arguments);

    OutputStream output;
    // Without an output stream nothing could be written: the same as a failed write.
    if (!output.open())
        leave(ExitCode::normal);

    const char* plugin_path = argv[1];
    const char* mode = argv[2];
    const char* state_path = argc == 4 ? argv[3] : nullptr;
    const bool inspect = std::strcmp(mode, "inspect") == 0;

    // Static: it holds the fixed audio buffers, too large for the stack.
    static PluginHost host(plugin_path, output);
    host.load_and_create();
    if (state_path != nullptr)
        host.load_state(state_path);
    host.list_parameters(inspect);

    if (inspect)
        host.finish_inspect();
    else
        host.render(mode, stdin);

    output.close();
    return static_cast<int>(ExitCode::normal);
}
