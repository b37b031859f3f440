/*
 * Keeps what inputs and outputs have in common: owner, number and a borrowed buffer pointer, which
 * is stored but not freed here. DescribeToHost sends the owner before the number.
 */
#include "CPlugInPort.h"

#include "CDescriptorBuilder.h"
#include "HostStructureService.h"

CPlugInPort::CPlugInPort(CPlugIn* owner, std::int32_t number) : m_owner(owner), m_number(number) {}

std::int32_t CPlugInPort::SetBuffer(void* buffer) {
  m_buffer = buffer;
  return 0;
}

std::int32_t CPlugInPort::ClearBuffer() {
  m_buffer = nullptr;
  return 0;
}

std::int32_t CPlugInPort::GetBufferInfo(std::int32_t* first, std::int32_t* second) {
  // The outputs are zeroed even though the answer is an error.
  if (first) *first = 0;
  if (second) *second = 0;
  return model_error::kUnknownRoutine;
}

std::int32_t CPlugInPort::DescribeToHost() {
  CDescriptorBuilder builder;
  builder.AddWord(1);
  builder.AddPointer(m_owner);
  builder.AddWord(static_cast<std::uintptr_t>(m_number));
  return ::DescribeToHost(this, builder.Build());
}
