// The shared base of component objects: which interfaces it answers for, and that the last
// reference ends the object.
#include <gtest/gtest.h>

#include "handset/Component.h"

namespace handset::testing {
namespace {

// Checks the reference counting and interface lookup that Counted gives a class, using a small
// object that sets a flag when it is destroyed. Each successful query adds a reference that the
// test gives back, so the count is 1 again before the next case.
constexpr com::Guid kIidProbe{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr com::Guid kIidOther{0x87654321, 0x4321, 0x8765, {8, 7, 6, 5, 4, 3, 2, 1}};

class IProbe : public com::IUnknown {
 public:
  virtual int Value() = 0;

 protected:
  // Protected, so a holder of an IProbe pointer cannot delete the object and has to call Release.
  ~IProbe() = default;
};

class Probe final : public com::Counted<IProbe, kIidProbe> {
 public:
  explicit Probe(bool* ended) : ended_(ended) {}
  int Value() override { return 7; }

 private:
  ~Probe() override { *ended_ = true; }
  bool* ended_;
};

TEST(ComponentTest, ACountedObjectAnswersForItsInterfacesAndEndsWithItsLastReference) {
  bool ended = false;
  auto* probe = new Probe(&ended);
  struct Case {
    const com::Guid* iid;
    com::HResult result;
  };
  for (const Case& c : {Case{&com::kIidUnknown, com::kSOk}, Case{&kIidProbe, com::kSOk},
                        Case{&kIidOther, com::kENoInterface}, Case{&com::kIidClassFactory, com::kENoInterface}}) {
    // Starts as non-null, so that the check for nullptr shows a refused query cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->QueryInterface(*c.iid, &out), c.result);
    if (c.result == com::kSOk) {
      ASSERT_EQ(out, static_cast<IProbe*>(probe));
      EXPECT_EQ(static_cast<IProbe*>(out)->Value(), 7);
      EXPECT_EQ(probe->Release(), 1u);  // the answer's reference
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(probe->QueryInterface(kIidProbe, nullptr), com::kEInvalidArg);
  // The count goes from 1 to 2, back to 1 with the object still alive, and to 0, where the flag
  // must be set.
  EXPECT_EQ(probe->AddRef(), 2u);
  EXPECT_EQ(probe->Release(), 1u);
  EXPECT_FALSE(ended);
  EXPECT_EQ(probe->Release(), 0u);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace handset::testing
