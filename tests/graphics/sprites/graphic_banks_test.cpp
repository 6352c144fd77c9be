/*
 * Tests the banks that share pictures, alpha images and sprite definitions through reference
 * counts. A load either finds an entry by its key or creates one; the last release leaves it
 * cached at the front of the list, and purging deletes unreferenced entries from the back. The
 * fixture supplies a temporary folder with generated files, a resource manager that reads them and
 * engine services that expose the banks and record warnings. The save-state tests write references
 * as descriptions and reacquire them, often in a fresh bank.
 */
#include "graphics/sprites/graphic_banks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/bmp_filter.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/texture_set.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// A 24-bit BMP whose every pixel is (r, g, b).
std::string FlatBmp(int32_t width, int32_t height, uint8_t r = 0x10, uint8_t g = 0x20, uint8_t b = 0x30) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3)
    // & ~3 = 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::string row(rowBytes, '\0');
    for (int32_t x = 0; x < width; ++x) {
        // BMP stores a pixel as blue, green, red.
        row[3 * x] = static_cast<char>(b);
        row[3 * x + 1] = static_cast<char>(g);
        row[3 * x + 2] = static_cast<char>(r);
    }
    spec.pixels.reserve(rowBytes * height);
    for (int32_t y = 0; y < height; ++y) spec.pixels += row;
    return fixtures::MakeBmp(spec);
}

// An 8-bit one-colour BMP: a large canvas from a file a quarter of its size.
std::string PaletteBmp(int32_t width, int32_t height) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 8;
    // With a single palette entry, the zero bytes below make each pixel index 0, one byte in the
    // file against four in the canvas.
    spec.clrUsed = 1;
    spec.palette = {0x112233};
    spec.pixels.assign(((static_cast<size_t>(width) + 3) & ~size_t{3}) * height, '\0');
    return fixtures::MakeBmp(spec);
}

// UTF-16LE with the byte-order mark, lines ended by CR LF.
std::string SpdText(const std::vector<std::u16string>& lines) {
    std::string out = "\xFF\xFE";
    for (const std::u16string& line : lines) {
        // Each unit is appended low byte first, in the order the mark above announces.
        for (char16_t unit : line + u"\r\n") AppendLe16(out, unit);
    }
    return out;
}

std::string OneTextureSpd(std::u16string_view texture) {
    return SpdText({u"[FileInfo]", u"kind=WSD", u"numTexture=1", u"numCharactor=0", u"numAnimation=0",
                    u"[Texture]", u"File0=" + std::u16string(texture)});
}

TTransparency Colour(uint32_t colour) {
    TTransparency t;
    t.TransFlag = TTransparency::kColour;
    t.TransColor = colour;
    return t;
}

// The banks a test works with, registered as the engine services; warnings are recorded.
class FakeServices : public TEngineServices {
  public:
    // Registers this object for as long as it lives, so the banks reach each other and the warning
    // list through the global services.
    FakeServices() { SetEngineServices(this); }
    ~FakeServices() override {
        // SPD definitions give their textures back through the services while they go.
        spd.Clear();
        SetEngineServices(nullptr);
    }

    SurfaceBank* GetSurfaceBank() override { return &surface; }
    SpdBank* GetSpdBank() override { return &spd; }
    AlphaChBank* GetAlphaChBank() override { return &alpha; }
    void Warning(int32_t code, std::u16string_view text) override { warnings.emplace_back(code, text); }

    SurfaceBank surface;
    SpdBank spd;
    AlphaChBank alpha;
    std::vector<std::pair<int32_t, std::u16string>> warnings;
};

// Members are destroyed in reverse order, so the banks go while the resource manager and the
// folder still exist. The three references must follow services_, which they are bound to.
class GraphicBanksTest : public testing::Test {
  protected:
    void SetUp() override {
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
    }

    void Write(const std::string& name, const std::string& bytes) { folder_.WriteHost(name, bytes); }
    // Deleting a file shows whether a later load is served from memory or needs the disk.
    void Remove(const std::string& name) { std::remove(folder_.Host(name).c_str()); }

    // The entry ids of a bank front to back.
    template <typename Bank>
    static std::vector<int32_t> Order(const Bank& bank) {
        // Ids stay with their entries, so comparing the lists shows when an entry has moved.
        std::vector<int32_t> ids;
        for (const auto& entry : bank.GetEntries()) ids.push_back(entry->id);
        return ids;
    }

    TempFolder folder_;
    TResourceManager resources_;
    FakeServices services_;
    SurfaceBank& surface_ = services_.surface;
    SpdBank& spd_ = services_.spd;
    AlphaChBank& alpha_ = services_.alpha;
};

// ---- SurfaceBank: keys, references and the cache ----

TEST_F(GraphicBanksTest, SameNameAndTransparencySharesOneEntry) {
    Write("a.bmp", FlatBmp(4, 2));
    TBitmap32* first = surface_.Load(u"a.bmp", Colour(0x302010));
    TBitmap32* second = surface_.Load(u"a.bmp", Colour(0x302010));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_EQ(surface_.GetCount(), 1u);
    EXPECT_EQ(surface_.FindEntry(first)->references, 2);
    // The shared canvas counts once, however many references it has: 4 * 2 pixels of 4 bytes make
    // 32.
    EXPECT_EQ(surface_.GetTotal(), 4u * 2 * 4);
}

// Mode, colour and index each belong to the key, even where the pixels might come out alike. The
// original, three variants and the name in capitals make five entries, and the original keeps its
// single reference.
TEST_F(GraphicBanksTest, AnyDifferenceInTransparencyOrNameCaseMakesAnotherEntry) {
    Write("a.bmp", FlatBmp(4, 2));
    TTransparency base = Colour(0x000001);
    TTransparency otherMode = base;
    otherMode.TransFlag = TTransparency::kColour | 0x30;
    TTransparency otherColour = Colour(0x000002);
    TTransparency otherIndex = base;
    otherIndex.TransIndex = 3;

    TBitmap32* original = surface_.Load(u"a.bmp", base);
    ASSERT_NE(original, nullptr);
    for (const TTransparency& t : {otherMode, otherColour, otherIndex}) {
        TBitmap32* other = surface_.Load(u"a.bmp", t);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, original);
    }
    EXPECT_NE(surface_.Load(u"A.bmp", base), original);  // names compare exactly
    EXPECT_EQ(surface_.GetCount(), 5u);
    EXPECT_EQ(surface_.FindEntry(original)->references, 1);
}

// Release drops the count to 0 but keeps entry and canvas. With the file deleted, getting the same
// pointer back proves that the cache answered. The two files took ids 0 and 1, so the next id is
// still 2 after the hit.
TEST_F(GraphicBanksTest, ReleasedPictureComesBackFromTheCacheWithoutTheFile) {
    Write("a.bmp", FlatBmp(2, 2));
    Write("b.bmp", FlatBmp(2, 2));
    TBitmap32* a = surface_.Load(u"a.bmp", {});
    ASSERT_NE(a, nullptr);
    surface_.Release(a);
    EXPECT_EQ(surface_.FindEntry(a)->references, 0);
    TBitmap32* b = surface_.Load(u"b.bmp", {});
    ASSERT_NE(b, nullptr);
    Remove("a.bmp");

    const std::vector<int32_t> before = Order(surface_);
    EXPECT_EQ(surface_.Load(u"a.bmp", {}), a);
    EXPECT_EQ(surface_.FindEntry(a)->references, 1);
    EXPECT_EQ(Order(surface_), before);  // a hit does not move the entry
    EXPECT_EQ(surface_.GetNextId(), 2);  // and takes no id
}

// The id is taken before the file is read: the missing picture uses up 0 and a.bmp gets 1.
TEST_F(GraphicBanksTest, FailedLoadUsesUpAnIdAndChangesNothingElse) {
    Write("a.bmp", FlatBmp(2, 2));
    EXPECT_EQ(surface_.Load(u"missing.bmp", {}), nullptr);
    EXPECT_EQ(surface_.GetCount(), 0u);
    EXPECT_EQ(surface_.GetTotal(), 0u);
    TBitmap32* a = surface_.Load(u"a.bmp", {});
    EXPECT_EQ(surface_.FindEntry(a)->id, 1);
}

// New entries go in at the front, so b stands before a. The first release leaves one of the two
// references on a and moves nothing; the second brings it to 0 and to the front, which makes a the
// most recently released.
TEST_F(GraphicBanksTest, ReleaseByNameAndTheLastReleaseMoveTheEntryToTheFront) {
    Write("a.bmp", FlatBmp(2, 2));
    Write("b.bmp", FlatBmp(2, 2));
    TBitmap32* a = surface_.Load(u"a.bmp", {});
    surface_.Load(u"a.bmp", {});
    TBitmap32* b = surface_.Load(u"b.bmp", {});
    const int32_t aId = surface_.FindEntry(a)->id;
    const int32_t bId = surface_.FindEntry(b)->id;
    surface_.ReleaseByName(u"a.bmp", {});
    EXPECT_EQ(Order(surface_), (std::vector<int32_t>{bId, aId}));  // one reference is left
    surface_.ReleaseByName(u"a.bmp", {});
    EXPECT_EQ(Order(surface_), (std::vector<int32_t>{aId, bId}));
    surface_.ReleaseByName(u"a.bmp", {});  // no reference left: nothing
    surface_.ReleaseByName(u"a.bmp", Colour(1));
    EXPECT_EQ(surface_.FindEntry(a)->references, 0);
}

// ---- purge ----

TEST_F(GraphicBanksTest, PurgeDeletesTheLeastRecentlyReleasedUntilWithinTheBudget) {
    // Ten 4 MiB canvases: one file under ten transparency keys.
    Write("big.bmp", FlatBmp(1024, 1024));
    // The bank's budget has room for eight of these canvases but not for nine.
    constexpr uint32_t kPicture = 1024 * 1024 * 4;
    std::vector<TBitmap32*> pictures;
    for (uint32_t i = 0; i < 10; ++i) {
        pictures.push_back(surface_.Load(u"big.bmp", Colour(i)));
        ASSERT_NE(pictures.back(), nullptr);
    }
    // Referenced entries survive although the total is over the budget.
    EXPECT_EQ(surface_.GetCount(), 10u);
    EXPECT_EQ(surface_.GetTotal(), 10 * kPicture);

    // Each release moves its entry to the front, so picture 0 ends up furthest back and is the
    // first to go.
    for (int i = 0; i < 8; ++i) surface_.Release(pictures[i]);  // 8 and 9 stay referenced
    ASSERT_NE(surface_.Load(u"big.bmp", Colour(10)), nullptr);

    // The eleventh load brings the total to 44 MiB. Purging deletes 0, 1 and 2 and stops at 32
    // MiB, leaving the cached 3 to 7, the referenced 8 and 9 and the new picture.
    EXPECT_EQ(surface_.GetTotal(), 8 * kPicture);
    EXPECT_LE(surface_.GetTotal(), SurfaceBank::kBudget);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(surface_.FindEntry(pictures[i]), nullptr) << i;
    for (int i = 3; i < 10; ++i) EXPECT_NE(surface_.FindEntry(pictures[i]), nullptr) << i;
}

// Preload puts a picture into the cache for later and takes no reference, so it may be purged at
// any time. Finding an entry moves it to the front, which a Load hit does not do; this keeps it
// from purging longest.
TEST_F(GraphicBanksTest, PreloadCachesWithoutAReference) {
    Write("a.bmp", FlatBmp(2, 2));
    EXPECT_FALSE(surface_.Preload(u"missing.bmp", {}));
    ASSERT_TRUE(surface_.Preload(u"a.bmp", {}));
    const TSurfaceBankEntry* entry = surface_.FindNamed(u"a.bmp", {});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->references, 0);

    Write("b.bmp", FlatBmp(2, 2));
    surface_.Load(u"b.bmp", {});
    ASSERT_TRUE(surface_.Preload(u"a.bmp", {}));  // found: to the front, still no reference
    EXPECT_EQ(surface_.GetEntries().front().get(), entry);
    EXPECT_EQ(entry->references, 0);
    EXPECT_EQ(surface_.GetCount(), 2u);
}

TEST_F(GraphicBanksTest, PreloadLargerThanTheBudgetSucceedsAndIsPurgedLast) {
    Write("small.bmp", FlatBmp(2, 2));
    Write("kept.bmp", FlatBmp(2, 2));
    Write("huge.bmp", PaletteBmp(4096, 2049));  // 33.6 MB as a canvas
    ASSERT_TRUE(surface_.Preload(u"small.bmp", {}));
    TBitmap32* kept = surface_.Load(u"kept.bmp", {});
    ASSERT_NE(kept, nullptr);

    // 4096 * 2049 * 4 bytes is more than the whole budget. Preload still succeeds, but the purge
    // removes small.bmp and then huge.bmp itself. The referenced kept.bmp stays, with 2 * 2 * 4 =
    // 16 bytes, so success does not promise that the picture is cached.
    EXPECT_TRUE(surface_.Preload(u"huge.bmp", {}));
    EXPECT_EQ(surface_.FindNamed(u"huge.bmp", {}), nullptr);
    EXPECT_EQ(surface_.FindNamed(u"small.bmp", {}), nullptr);
    ASSERT_EQ(surface_.GetCount(), 1u);
    EXPECT_EQ(surface_.FindEntry(kept)->references, 1);
    EXPECT_EQ(surface_.GetTotal(), 16u);
}

// ---- fill surfaces and registered canvases ----

TEST_F(GraphicBanksTest, FillSurfacesAreSharedByColourSizeAndAlpha) {
    // For fills the key is colour, width, height and alpha argument. 3 by 2 and 2 by 3 have as
    // many pixels but are different surfaces, so the four distinct requests make four entries and
    // the repeated one just adds a reference.
    TBitmap32* fill = surface_.GetFill(0xFF102030, 3, 2, -1);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetPixel(2, 1), 0xFF102030u);
    EXPECT_FALSE(fill->HasAlpha());
    EXPECT_EQ(surface_.GetFill(0xFF102030, 3, 2, -1), fill);
    EXPECT_EQ(surface_.FindEntry(fill)->references, 2);
    EXPECT_NE(surface_.GetFill(0xFF102030, 3, 2, 0), fill);
    EXPECT_NE(surface_.GetFill(0xFF102031, 3, 2, -1), fill);
    EXPECT_NE(surface_.GetFill(0xFF102030, 2, 3, -1), fill);
    EXPECT_EQ(surface_.GetCount(), 4u);
}

TEST_F(GraphicBanksTest, RegisteredCanvasIsNeverTakenForAnEmptyFill) {
    auto own = std::make_unique<TBitmap32>();
    own->CreateFilled(2, 2, 0xFFFFFFFF);
    TBitmap32* registered = surface_.Add(std::move(own));
    ASSERT_NE(registered, nullptr);
    // Adding a canvas the bank already holds creates no second entry but counts one more holder.
    EXPECT_EQ(surface_.Add(registered), registered);
    EXPECT_EQ(surface_.FindEntry(registered)->references, 2);

    // An all-zero request is the one most easily confused with an entry that describes no fill, so
    // it must produce a canvas of its own.
    TBitmap32* empty = surface_.GetFill(0, 0, 0, -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, registered);
    EXPECT_EQ(empty->Width(), 0);
}

TEST(CreateFillSurface, MarksAlphaForTranslucentColoursAndAlphaArguments) {
    struct Case {
        uint32_t colour;
        int32_t alpha;
        bool hasAlpha;
    };
    // Either a top colour byte below 0xFF or an alpha argument other than -1 marks the canvas as
    // having alpha; the pixels keep the given colour in each case.
    for (const Case& c :
         {Case{0xFF000000, -1, false}, Case{0x80000000, -1, true}, Case{0xFF000000, 0, true}}) {
        std::unique_ptr<TBitmap32> canvas = CreateFillSurface(c.colour, 2, 2, c.alpha);
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->HasAlpha(), c.hasAlpha) << std::hex << c.colour << " " << c.alpha;
        EXPECT_EQ(canvas->GetPixel(1, 1), c.colour);
    }
    std::unique_ptr<TBitmap32> empty = CreateFillSurface(0xFF000000, 0, 0, -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ByteSize(), 0);
    // 100000 * 100000 pixels of 4 bytes would need 40 GB, so no canvas is made. A size of 0 by 0,
    // in contrast, gives a valid canvas without bytes.
    EXPECT_EQ(CreateFillSurface(0xFF000000, 100000, 100000, -1), nullptr);
    DeleteSurface(nullptr);
}

// ---- releasing what the bank does not hold ----

TEST_F(GraphicBanksTest, ReleaseOfACanvasNoEntryHoldsFreesOnlyWhatWasHandedOver) {
    // Another owner's canvases: a canvas the caller keeps, a texture set's picture and another
    // bank's entry. Releasing them must not free them (the sanitizer reports a double free else).
    auto kept = std::make_unique<TBitmap32>();
    kept->Create(2, 2);
    Write("t.bmp", FlatBmp(2, 2));
    TTextureSet set;
    set.SetBaseFolder(folder_.Win());
    TBitmap32* texture = set.Load(u"t.bmp", {});
    ASSERT_NE(texture, nullptr);
    SurfaceBank other;
    TBitmap32* otherCanvas = other.GetFill(0xFF000000, 2, 2, -1);

    // Counted once the foreign canvases exist, so a single wrong deletion among the releases below
    // shows as a difference.
    const int live = TBitmap32::LiveCount();
    surface_.Release(kept.get());
    surface_.Release(texture);
    surface_.Release(otherCanvas);
    surface_.Release(nullptr);
    EXPECT_EQ(TBitmap32::LiveCount(), live);
    EXPECT_EQ(other.FindEntry(otherCanvas)->references, 1);
    EXPECT_EQ(texture->Width(), 2);

    // A canvas handed over to the bank goes when it is released, not when the cache is cleared.
    auto handed = std::make_unique<TBitmap32>();
    handed->Create(2, 2);
    // HandOver takes ownership without making an entry. Clear therefore passes this canvas by, and
    // the one Release that names it deletes it.
    TBitmap32* raw = surface_.HandOver(std::move(handed));
    EXPECT_EQ(TBitmap32::LiveCount(), live + 1);
    surface_.Clear();
    EXPECT_EQ(TBitmap32::LiveCount(), live + 1);
    surface_.Release(raw);
    EXPECT_EQ(TBitmap32::LiveCount(), live);
}

TEST_F(GraphicBanksTest, AddTakesOnlyCanvasesItWasGiven) {
    TBitmap32 foreign;
    foreign.Create(1, 1);
    // The bank has never owned this canvas, which lives on the stack, so taking it in would end in
    // a wrong deletion.
    EXPECT_EQ(surface_.Add(&foreign), nullptr);
    EXPECT_EQ(surface_.GetCount(), 0u);

    auto handed = std::make_unique<TBitmap32>();
    handed->Create(1, 1);
    TBitmap32* raw = surface_.HandOver(std::move(handed));
    EXPECT_EQ(surface_.Add(raw), raw);
    ASSERT_NE(surface_.FindEntry(raw), nullptr);
    // Two holders now: the one that handed the canvas over and the caller of Add. Each gives its
    // reference back; only then is the entry cached (and may be purged), not deleted.
    EXPECT_EQ(surface_.FindEntry(raw)->references, 2);
    surface_.Release(raw);
    // A budget of 0 asks for all cached entries to go, but one reference is left and protects this
    // one.
    surface_.Purge(0);
    ASSERT_NE(surface_.FindEntry(raw), nullptr);
    EXPECT_EQ(raw->Width(), 1);
    surface_.Release(raw);
    EXPECT_EQ(surface_.FindEntry(raw)->references, 0);
}

TEST_F(GraphicBanksTest, AlphaChBankFreesOnlyHandedOverImages) {
    // Counts destructions in an int of the test, which tells a release that deletes from one that
    // does not. The mask on the stack is declared after the counter and so is destroyed before it.
    struct CountedMask : MaskPicture {
        explicit CountedMask(int* gone) : gone_(gone) {}
        ~CountedMask() override { ++*gone_; }
        int* gone_;
    };
    int gone = 0;
    CountedMask kept(&gone);
    alpha_.Release(&kept);
    EXPECT_EQ(gone, 0);
    MaskPicture* handed = alpha_.HandOver(std::make_unique<CountedMask>(&gone));
    alpha_.Release(handed);
    EXPECT_EQ(gone, 1);
}

// ---- AlphaChBank ----

TEST_F(GraphicBanksTest, AlphaImagesAreCachedByNameWithTheirByteSize) {
    Write("m.bmp", FlatBmp(5, 3, 255, 255, 255));
    MaskPicture* image = alpha_.Load(u"m.bmp");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->At(4, 2), 255);
    EXPECT_EQ(alpha_.Load(u"m.bmp"), image);
    // The total goes by pitch times height, so padding at the row ends is included.
    EXPECT_EQ(alpha_.GetTotal(), static_cast<uint32_t>(image->Pitch() * image->Height()));
    EXPECT_EQ(alpha_.Load(u"missing.bmp"), nullptr);
    // The first load took id 0 and the missing file id 1; the hit in between took none.
    EXPECT_EQ(alpha_.GetNextId(), 2);
    alpha_.Release(image);
    alpha_.Release(image);
    EXPECT_EQ(alpha_.FindEntry(image)->references, 0);
    alpha_.Clear();
    EXPECT_EQ(alpha_.GetCount(), 0u);
    EXPECT_EQ(alpha_.GetTotal(), 0u);
}

// ---- save-state references ----

class BankReferencesTest : public GraphicBanksTest {
  protected:
    std::unique_ptr<TStateArchive> Storing() {
        return std::make_unique<TStateArchive>(&stream_, true, false);
    }
    // Rewinds the stream first, so loading begins at the first stored reference. The tests end the
    // storing archive's block before they call this.
    std::unique_ptr<TStateArchive> Loading() {
        stream_.Seek(0, kSeekBegin);
        return std::make_unique<TStateArchive>(&stream_, false, false);
    }
    // The end of the stream is reached exactly when loading has consumed as many bytes as storing
    // wrote.
    bool AllRead() { return stream_.Tell() == stream_.Size(); }

    TMemoryStream stream_;
};

// A canvas the bank does not hold cannot be described, so it is stored just like null. That is an
// expected case and raises no warning.
TEST_F(BankReferencesTest, NullAndUnknownCanvasesStoreEnableZeroAndLoadNull) {
    TBitmap32 foreign;
    TBitmap32* none = nullptr;
    TBitmap32* unknown = &foreign;
    {
        auto archive = Storing();
        surface_.SerializeRef(*archive, none);
        surface_.SerializeRef(*archive, unknown);
    }
    // Per reference: the section marker, the byte 0, the marker again.
    const std::string expected{"S\0\0S\0", 5};
    // Two references of 5 bytes each; the length is spelled out above because the text contains
    // zero bytes.
    ASSERT_EQ(stream_.Size(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream_.GetBuffer()), 5), expected);

    // Both start out non-null, so the null below must come from loading.
    TBitmap32* a = &foreign;
    TBitmap32* b = &foreign;
    auto archive = Loading();
    surface_.SerializeRef(*archive, a);
    surface_.SerializeRef(*archive, b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(AllRead());
    EXPECT_TRUE(services_.warnings.empty());
}

// A bank of its own has nothing cached, so both canvases must be rebuilt from the stored
// description. The picture is loaded again from its file under the same key, with one reference;
// the fill is made anew from colour, size and alpha.
TEST_F(BankReferencesTest, PicturesAndFillsAreReacquiredInAFreshBank) {
    Write("a.bmp", FlatBmp(3, 3));
    TTransparency t = Colour(0x302010);
    t.TransIndex = -1;
    TBitmap32* picture = surface_.Load(u"a.bmp", t);
    TBitmap32* fill = surface_.GetFill(0x80112233, 4, 5, 7);  // translucent
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(fill, nullptr);
    {
        auto archive = Storing();
        surface_.SerializeRef(*archive, picture);
        surface_.SerializeRef(*archive, fill);
    }

    SurfaceBank fresh;
    TBitmap32* restoredPicture = nullptr;
    TBitmap32* restoredFill = nullptr;
    auto archive = Loading();
    fresh.SerializeRef(*archive, restoredPicture);
    fresh.SerializeRef(*archive, restoredFill);
    EXPECT_TRUE(AllRead());
    ASSERT_NE(restoredPicture, nullptr);
    EXPECT_EQ(fresh.FindNamed(u"a.bmp", t), fresh.FindEntry(restoredPicture));
    EXPECT_EQ(fresh.FindEntry(restoredPicture)->references, 1);
    // The colour encoding keeps red, green and blue: the fill comes back opaque.
    ASSERT_NE(restoredFill, nullptr);
    const TSurfaceBankEntry* entry = fresh.FindEntry(restoredFill);
    EXPECT_EQ(entry->colour, 0xFF112233u);
    EXPECT_EQ(entry->width, 4);
    EXPECT_EQ(entry->height, 5);
    EXPECT_EQ(entry->alpha, 7);
    EXPECT_EQ(restoredFill->GetPixel(0, 0), 0xFF112233u);
}

// Index and alpha are stored in 16 bits. Read back without the sign, -1 would become 65535, the
// keys would not match and new entries would appear. Getting the very same pointers from the cache
// shows that the sign survives.
TEST_F(BankReferencesTest, NegativeIndexAndAlphaReadBackSignExtended) {
    Write("a.bmp", FlatBmp(2, 2));
    TTransparency t;
    t.TransFlag = TTransparency::kIndex;
    t.TransIndex = -1;
    TBitmap32* picture = surface_.Load(u"a.bmp", t);
    TBitmap32* fill = surface_.GetFill(0xFF000000, 1, 1, -1);
    {
        auto archive = Storing();
        surface_.SerializeRef(*archive, picture);
        surface_.SerializeRef(*archive, fill);
    }
    surface_.Release(picture);
    surface_.Release(fill);
    TBitmap32* p = nullptr;
    TBitmap32* f = nullptr;
    auto archive = Loading();
    surface_.SerializeRef(*archive, p);
    surface_.SerializeRef(*archive, f);
    EXPECT_EQ(p, picture);  // found again in the cache
    EXPECT_EQ(f, fill);
}

TEST_F(BankReferencesTest, AlphaImagesAreReacquiredByName) {
    Write("m.bmp", FlatBmp(3, 3, 255, 255, 255));
    MaskPicture* image = alpha_.Load(u"m.bmp");
    MaskPicture* none = nullptr;
    ASSERT_NE(image, nullptr);
    {
        auto archive = Storing();
        alpha_.SerializeRef(*archive, image);
        alpha_.SerializeRef(*archive, none);
    }
    AlphaChBank fresh;
    MaskPicture* restored = nullptr;
    // Set to a real image beforehand, so that loading has to clear it.
    MaskPicture* restoredNone = image;
    auto archive = Loading();
    fresh.SerializeRef(*archive, restored);
    fresh.SerializeRef(*archive, restoredNone);
    EXPECT_TRUE(AllRead());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(fresh.FindEntry(restored)->name, u"m.bmp");
    EXPECT_EQ(restored->At(2, 2), 255);
    EXPECT_EQ(restoredNone, nullptr);
}

// A reference that cannot be restored becomes null with a warning, but its record is still read to
// the end. Otherwise the references after it would start in the wrong place.
TEST_F(BankReferencesTest, UnrecoverableReferencesWarnAndLoadOn) {
    Write("a.bmp", FlatBmp(2, 2));
    Write("m.bmp", FlatBmp(2, 2));
    TBitmap32* picture = surface_.Load(u"a.bmp", {});
    MaskPicture* image = alpha_.Load(u"m.bmp");
    {
        auto archive = Storing();
        surface_.SerializeRef(*archive, picture);
        alpha_.SerializeRef(*archive, image);
        // A fill that cannot be made again (more memory than a canvas may have).
        archive->Marker(u"SurfaceBank");
        // 1 announces a description, where a null reference has 0. The fields must come in the
        // order in which SerializeRef reads them; the two values of 100000 give a canvas too large
        // to create.
        archive->WriteU8(1);
        archive->WriteString(u"");
        archive->WriteU16(0);
        archive->WriteU32(0);
        archive->WriteS16(-1);
        archive->WriteColor(0);
        archive->WriteInt(100000);
        archive->WriteInt(100000);
        archive->WriteS16(-1);
        archive->Marker(u"SurfaceBank");
    }
    Remove("a.bmp");
    Remove("m.bmp");

    // Fresh banks are needed because the old ones still hold both pictures and would find them
    // without their files.
    SurfaceBank fresh;
    AlphaChBank freshAlpha;
    TBitmap32* p = picture;
    MaskPicture* m = image;
    TBitmap32* f = picture;
    auto archive = Loading();
    fresh.SerializeRef(*archive, p);
    freshAlpha.SerializeRef(*archive, m);
    fresh.SerializeRef(*archive, f);
    EXPECT_TRUE(AllRead());
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(f, nullptr);
    using Warning = std::pair<int32_t, std::u16string>;
    EXPECT_EQ(services_.warnings,
              (std::vector<Warning>{{0x1006, u"a.bmp"}, {0x1006, u"m.bmp"}, {0x1006, u"FillSurface"}}));
}

// ---- SpdBank ----

class SpdBankTest : public GraphicBanksTest {
  protected:
    // The base SetUp comes first, as it gives the resource manager its folder and BMP support.
    void SetUp() override {
        GraphicBanksTest::SetUp();
        Write("tex.bmp", FlatBmp(4, 4));
        Write("tex2.bmp", FlatBmp(2, 2));
        Write("a.spd", OneTextureSpd(u"tex.bmp"));
        Write("b.spd", OneTextureSpd(u"tex2.bmp"));
    }
};

TEST_F(SpdBankTest, DefinitionsTakeTheirTexturesFromTheSurfaceBank) {
    TBankedSpdData* data = spd_.Load(u"a.spd");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTextureCount(), 1u);
    TBitmap32* texture = data->GetTexture(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(surface_.FindEntry(texture)->references, 1);
    // The definition is charged with its texture's 4 * 4 * 4 = 64 bytes.
    EXPECT_EQ(spd_.GetTotal(), 64u);
    EXPECT_EQ(spd_.FindEntry(data)->id, SpdBank::kFirstId);
    // The second load shares the definition as a whole, so the texture still has one reference in
    // the surface bank.
    EXPECT_EQ(spd_.Load(u"a.spd"), data);
    EXPECT_EQ(spd_.FindEntry(data)->references, 2);

    spd_.Release(data);
    spd_.Release(data);
    EXPECT_EQ(spd_.FindEntry(data)->references, 0);
    EXPECT_EQ(surface_.FindEntry(texture)->references, 1);  // the cached definition keeps it
    // Clearing deletes the definition, which gives its texture back; the surface bank then keeps
    // that texture cached without references. The id counter restarts at 0 and not at kFirstId.
    spd_.Clear();
    EXPECT_EQ(surface_.FindEntry(texture)->references, 0);
    EXPECT_EQ(spd_.GetNextId(), 0);
}

// A name of the form <SPD:n> finds an entry by its number instead of naming a file. Each hit adds
// a reference, counted from the one that LoadWithId took.
TEST_F(SpdBankTest, IdNamesFindTheEntryWithThatId) {
    TBankedSpdData* data = spd_.LoadWithId(1005, u"a.spd");
    ASSERT_NE(data, nullptr);
    // The number reads as wcstol reads base 10: blanks and a sign first, trailing text ignored.
    int32_t references = 1;
    for (std::u16string_view name :
         {u"<SPD:1005>", u"<SPD: 1005>", u"<SPD:1005x>", u"<SPD:+1005>", u"<SPD:\t01005 junk>"}) {
        EXPECT_EQ(spd_.Load(name), data) << std::string(name.begin(), name.end());
        EXPECT_EQ(spd_.FindEntry(data)->references, ++references);
    }
    const int32_t next = spd_.GetNextId();
    EXPECT_EQ(spd_.Load(u"<SPD:1005"), nullptr);  // no '>': null before any id is taken
    EXPECT_EQ(spd_.GetNextId(), next);
    // Ids no entry has: null, an id used up each.
    for (std::u16string_view name : {u"<SPD:7>", u"<SPD:10a5>", u"<SPD:99999999999999999999>", u"<SPD:>"}) {
        EXPECT_EQ(spd_.Load(name), nullptr) << std::string(name.begin(), name.end());
    }
    EXPECT_EQ(spd_.GetNextId(), next + 4);
    EXPECT_EQ(spd_.GetCount(), 1u);
    EXPECT_EQ(spd_.Load(u"missing.spd"), nullptr);

    // Without digits the number reads 0, the first id after a clear.
    spd_.Clear();
    TBankedSpdData* first = spd_.Load(u"a.spd");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(spd_.FindEntry(first)->id, 0);
    EXPECT_EQ(spd_.Load(u"<SPD:>"), first);
    EXPECT_EQ(spd_.Load(u"<SPD:abc>"), first);
}

// The caller chooses the id here. The same id and name, letter case aside, share the entry. For
// another name the newcomer gets the id and the old entry takes the next free number, so first
// moves from 5 to kFirstId and its pointer stays valid.
TEST_F(SpdBankTest, LoadWithIdSharesByIdAndRenumbersAnotherName) {
    TBankedSpdData* first = spd_.LoadWithId(5, u"a.spd");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(spd_.GetNextId(), SpdBank::kFirstId);  // the counter was already above 5
    EXPECT_EQ(spd_.LoadWithId(5, u"A.SPD"), first);
    EXPECT_EQ(spd_.FindEntry(first)->references, 2);

    TBankedSpdData* second = spd_.LoadWithId(5, u"b.spd");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(spd_.FindEntry(first)->id, SpdBank::kFirstId);
    EXPECT_EQ(spd_.FindEntry(second)->id, 5);
    EXPECT_EQ(spd_.FindById(5)->object.get(), second);

    spd_.LoadWithId(2000, u"a.spd");
    // The counter jumps past an id above it, so ids given out later do not collide with 2000; the
    // smaller id 5 had left it unchanged.
    EXPECT_EQ(spd_.GetNextId(), 2001);
    spd_.ReleaseById(5);
    EXPECT_EQ(spd_.FindEntry(second)->references, 0);
}

// This definition lives on the stack and was never given to the bank, so a release must neither
// delete it nor add an entry.
TEST_F(SpdBankTest, ReleaseOfAForeignDefinitionLeavesItAlone) {
    TBankedSpdData foreign;
    spd_.Release(&foreign);
    spd_.Release(nullptr);
    EXPECT_EQ(spd_.GetCount(), 0u);
}

TEST_F(SpdBankTest, ReferencesSaveByNameAndWarnWhenLost) {
    TBankedSpdData* data = spd_.Load(u"a.spd");
    TBankedSpdData* none = nullptr;
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        spd_.SerializeRef(archive, data);
        spd_.SerializeRef(archive, none);
    }
    // Empties the bank, so that the reference can come back only by loading the named file again.
    spd_.Clear();
    stream.Seek(0, kSeekBegin);
    {
        TStateArchive archive(&stream, false, false);
        TBankedSpdData* restored = nullptr;
        // Clear has deleted what data points to; the value serves as a non-null start and is not
        // dereferenced.
        TBankedSpdData* restoredNone = data;
        spd_.SerializeRef(archive, restored);
        spd_.SerializeRef(archive, restoredNone);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(spd_.FindEntry(restored)->name, u"a.spd");
        EXPECT_EQ(restoredNone, nullptr);
    }
    spd_.Clear();
    Remove("a.spd");
    // The same bytes are read a second time, now without the file. The first pass raised no
    // warning, so the list must hold just the one from here.
    stream.Seek(0, kSeekBegin);
    TStateArchive archive(&stream, false, false);
    TBankedSpdData* lost = nullptr;
    spd_.SerializeRef(archive, lost);
    EXPECT_EQ(lost, nullptr);
    ASSERT_EQ(services_.warnings.size(), 1u);
    EXPECT_EQ(services_.warnings[0], (std::pair<int32_t, std::u16string>{0x1006, u"a.spd"}));
}

}  // namespace
