// Readable SDK enum names turned into the SDK's values.

#include <QdxParser/QdxParser.h>

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

// A name counts only when it matches exactly: lower case, a leading space and an empty text each
// end in the 20LOG fallback with one warning.
TEST(RadarQdxParser, OutputScaleTypesAndFallback)
{
    struct Case
    {
        const char* text;
        qdx_Math_Scale_Type_t value;
        int warnings;
    };
    const Case cases[] = {
        {"SCALE_TYPE_LINEAR", QDX_MATH_SCALE_TYPE_LINEAR, 0},
        {"SCALE_TYPE_DECIBEL_10LOG", QDX_MATH_SCALE_TYPE_DECIBEL_10LOG, 0},
        {"SCALE_TYPE_DECIBEL_20LOG", QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, 0},
        {"", QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, 1},
        {"scale_type_linear", QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, 1},
        {" SCALE_TYPE_LINEAR", QDX_MATH_SCALE_TYPE_DECIBEL_20LOG, 1},
    };
    for (const Case& c : cases)
    {
        ModelTest::WarningCapture capture;
        // Starts at a value other than the fallback, so a fallback row passes only if the parser
        // writes 20LOG itself.
        qdx_Math_Scale_Type_t value = QDX_MATH_SCALE_TYPE_LINEAR;
        QdxParser::parseOutputScaleType(QLatin1String(c.text), value);
        EXPECT_EQ(value, c.value) << c.text;
        // Must stop the test on a mismatch, because front() below needs a non-empty list.
        ASSERT_EQ(capture.warnings().size(), c.warnings) << c.text;
        if (c.warnings)
        {
            EXPECT_TRUE(capture.warnings().front().contains(
                QStringLiteral("Current output scale type from configuration does not fit into any defined "
                               "type by SDK")));
        }
        // The check and the parser have to agree: a name is accepted exactly when parsing it gives
        // no warning.
        EXPECT_EQ(QdxParser::isOutputScaleType(QLatin1String(c.text)), c.warnings == 0) << c.text;
    }
}
