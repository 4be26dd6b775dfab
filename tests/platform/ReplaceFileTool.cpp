// Not a test: `replace_file_tool PATH TEXT` gives the file the text through
// platform::replaceFileContents, so that a test can watch it under strace, or run it as
// another user. Exit status 0 when it was written, 1 when not, having printed why.
#include <iostream>

#include "toolkit/platform/FilePaths.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const platform::FileWrite written =
        platform::replaceFileContents(argv[1], std::string(argv[2]));
    if (!written) {
        std::cerr << written.problem << std::endl;
    }
    return written ? 0 : 1;
}
