#pragma once
// Factories of the SDK's data objects, all as shared pointers whose deleters
// release them through the SDK, and the access to the SDK facade. Views keep
// the object they look into alive. Every operation may be called from any
// thread; a failed allocation gives null.

#include "ServiceRegistry.h"

#include <QVector>

#include <cstdint>
#include <memory>

#include "qdx/device_doppler.h"
#include "qdx/frame.h"
#include "qdx/types.h"

class Qdx;

using SharedFrame = std::shared_ptr<const qdx_Frame_R_t>;
using SharedVelumeFrame = std::shared_ptr<const qdx_Velume_Frame_C_t>;

class IBroker
{
public:
    virtual ~IBroker() = default;

    virtual Qdx* sdk() = 0;

    // FMCW and CW frames: `matrices` matrices of rows (chirps) x cols (samples).
    virtual std::shared_ptr<qdx_Frame_R_t> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) = 0;
    // Doppler frames: `pulses` complex matrices of rows x cols.
    virtual std::shared_ptr<qdx_Velume_Frame_C_t> createVelumeFrame(uint8_t pulses, uint32_t rows,
                                                                    uint32_t cols) = 0;
    // A Doppler frame of the size the device's current configuration delivers
    // (one row of samples per pulse); null when the SDK cannot tell.
    virtual std::shared_ptr<qdx_Velume_Frame_C_t> createVelumeFrame(const qdx_Velume_Device_t* device) = 0;

    virtual std::shared_ptr<qdx_Vector_R_s> createVector(uint32_t length) = 0;
    virtual std::shared_ptr<qdx_Vector_C_s> createComplexVector(uint32_t length) = 0;
    virtual std::shared_ptr<qdx_Matrix_R_s> createMatrix(uint32_t rows, uint32_t cols) = 0;
    virtual std::shared_ptr<qdx_Matrix_C_s> createComplexMatrix(uint32_t rows, uint32_t cols) = 0;
    virtual std::shared_ptr<qdx_Cube_R_s> createCube(uint32_t rows, uint32_t cols, uint32_t slices) = 0;

    // Views over frame data, sharing ownership of the frame (no copy).
    // Null when the index is out of range or the frame is null.
    virtual std::shared_ptr<const qdx_Matrix_R_s> antennaMatrix(const SharedFrame& frame,
                                                                unsigned int index) = 0;
    // The frame as a cube: rows = chirps, cols = samples, slices = matrices.
    virtual std::shared_ptr<const qdx_Cube_R_s> frameCube(const SharedFrame& frame) = 0;
    // The complex samples of pulse `pulse` (the first by default).
    virtual std::shared_ptr<const qdx_Matrix_C_s> velumeFrameMatrix(const SharedVelumeFrame& frame,
                                                                    unsigned int pulse = 0) = 0;
    // Row `row` of a matrix, sharing ownership of the matrix.
    virtual std::shared_ptr<const qdx_Vector_R_s>
    matrixRow(const std::shared_ptr<const qdx_Matrix_R_s>& matrix, uint32_t row) = 0;

    // Copies between SDK vectors and QVector<float>.
    virtual QVector<float> vectorToQVector(const std::shared_ptr<const qdx_Vector_R_s>& vector) = 0;
    virtual std::shared_ptr<qdx_Vector_R_s> qvectorToVector(const QVector<float>& values) = 0;
};

SORVAN_SERVICE_KEY(IBroker)
