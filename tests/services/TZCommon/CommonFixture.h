#pragma once

#include <gtest/gtest.h>

#include "CommonPlugin.h"
#include "ICommon.h"

// Gives each test the plug-in's ICommon, failing the test when the plug-in cannot be loaded.
class CommonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        common = CommonPlugin::load(&error);
        ASSERT_NE(common, nullptr) << error.toStdString();
    }

    ICommon* common = nullptr;
};
