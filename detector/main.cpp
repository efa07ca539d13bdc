/*
 * Starts the detector tool: runProgram runs TFRK5M with detectorProfile.
 */
#include "detector/urk5m.h"
#include "frame/appstart.h"

int main(int argc, char** argv)
{
    return runProgram<TFRK5M>(argc, argv, detectorProfile);
}
