// A shared object that exports nothing a VST 3 host looks for.
extern "C" __attribute__ ((visibility ("default"))) int brindleNotAPlugin()
{
    return 42;
}
