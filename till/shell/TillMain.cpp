/*
 * Runs TillApp on the command line; its result becomes the exit status.
 */
#include "till/shell/TillApp.h"

int main(int argc, char** argv) {
    return kovra::TillApp(argc, argv).run();
}
