/*
 * Hands the command line to runProgram for TFRK5E with the receiver profile and returns its
 * result.
 */
#include "frame/appstart.h"
#include "receiver/urk5e.h"

int main(int argc, char** argv)
{
    return runProgram<TFRK5E>(argc, argv, receiverProfile);
}
