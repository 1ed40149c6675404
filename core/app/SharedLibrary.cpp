// The application's layers as one shared library for the test programs; the
// objects come from the layers' own archives.
