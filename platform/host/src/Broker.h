#pragma once

#include "IBroker.h"

// The host's IBroker over the radar kit. Views share ownership of the object
// they look into, so they keep it alive; the antenna and pulse matrices alias
// the frame's own records and cost no allocation per frame.
class Broker : public IBroker
{
public:
    explicit Broker(Qdx* sdk);

    Qdx* sdk() override { return m_sdk; }

    std::shared_ptr<qdx_Frame_R_t> createFrame(uint8_t matrices, uint32_t rows, uint32_t cols) override;
    std::shared_ptr<qdx_Velume_Frame_C_t> createVelumeFrame(uint8_t pulses, uint32_t rows,
                                                            uint32_t cols) override;
    std::shared_ptr<qdx_Velume_Frame_C_t> createVelumeFrame(const qdx_Velume_Device_t* device) override;
    std::shared_ptr<qdx_Vector_R_s> createVector(uint32_t length) override;
    std::shared_ptr<qdx_Vector_C_s> createComplexVector(uint32_t length) override;
    std::shared_ptr<qdx_Matrix_R_s> createMatrix(uint32_t rows, uint32_t cols) override;
    std::shared_ptr<qdx_Matrix_C_s> createComplexMatrix(uint32_t rows, uint32_t cols) override;
    std::shared_ptr<qdx_Cube_R_s> createCube(uint32_t rows, uint32_t cols, uint32_t slices) override;

    std::shared_ptr<const qdx_Matrix_R_s> antennaMatrix(const SharedFrame& frame,
                                                        unsigned int index) override;
    std::shared_ptr<const qdx_Cube_R_s> frameCube(const SharedFrame& frame) override;
    std::shared_ptr<const qdx_Matrix_C_s> velumeFrameMatrix(const SharedVelumeFrame& frame,
                                                            unsigned int pulse) override;
    std::shared_ptr<const qdx_Vector_R_s> matrixRow(const std::shared_ptr<const qdx_Matrix_R_s>& matrix,
                                                    uint32_t row) override;

    QVector<float> vectorToQVector(const std::shared_ptr<const qdx_Vector_R_s>& vector) override;
    std::shared_ptr<qdx_Vector_R_s> qvectorToVector(const QVector<float>& values) override;

private:
    Qdx* m_sdk;
};
