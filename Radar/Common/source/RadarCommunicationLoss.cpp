/*
 * Recognises a lost board from an SDK error code or, for calls that return only text, by comparing
 * that text with the SDK's own texts for the two loss codes.
 */
#include <Radar/Common/RadarCommunicationLoss.h>

#include <Qdx.h>

#include "qdx/error.h"

#include <cstring>

namespace RadarCommunicationLoss
{
bool isLoss(uint32_t code)
{
    return code == QDX_ERROR_COMMUNICATION || code == QDX_ERROR_COMMUNICATION_LOST;
}

bool isLoss(Qdx& sdk, QdxError error)
{
    if (!error)
        return false;
    for (const uint32_t code : {QDX_ERROR_COMMUNICATION, QDX_ERROR_COMMUNICATION_LOST})
    {
        // Compared by content, since equal texts need not share one address.
        const char* text = sdk.errorText(code);
        if (text && std::strcmp(text, error) == 0)
            return true;
    }
    return false;
}
} // namespace RadarCommunicationLoss
