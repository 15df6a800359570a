// A graph-class handler "Bare.gc" without any of the handler exports, for the
// messages of missing exports.
extern "C" __attribute__((visibility("default"))) int bareHandlerMarker()
{
    return 1;
}
