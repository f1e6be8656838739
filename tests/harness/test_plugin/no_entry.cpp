// A loadable library that is not a CLAP plug-in: the host must refuse it
// because clap_entry is missing, not because the file fails to load.

extern "C" __attribute__((visibility("default"))) int harness_no_entry_plugin_marker() {
    return 42;
}
