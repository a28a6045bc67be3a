#include "desk/DeskApp.h"

int main(int argc, char** argv) {
    return kovra::DeskApp(argc, argv).run();
}
