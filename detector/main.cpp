#include "appstart.h"
#include "urk5m.h"

int main(int argc, char** argv)
{
    return runProgram<TFRK5M>(argc, argv, detectorProfile);
}
