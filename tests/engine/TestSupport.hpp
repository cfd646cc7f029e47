/*
 * Gives tests a scoped capture of std::cerr, made by swapping its stream buffer and putting the
 * old one back.
 */
#ifndef TROVANE_TESTS_ENGINE_TESTSUPPORT_HPP
#define TROVANE_TESTS_ENGINE_TESTSUPPORT_HPP

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "ExpectNear.hpp"

// Collects what is written to std::cerr while it lives.
class StderrCapture
{
public:
    StderrCapture() : previous(std::cerr.rdbuf(captured.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf(previous); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Text() const { return captured.str(); }

private:
    // Must be declared before previous, whose initializer already uses this stream's buffer.
    std::ostringstream captured;
    std::streambuf* previous;
};

#endif
