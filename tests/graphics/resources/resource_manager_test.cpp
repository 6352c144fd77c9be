/*
 * Tests loading pictures, masks and sounds by name through a resource manager, with files written
 * to a temporary folder. For pictures, the main path reads the named file, converts it to a canvas
 * and then, if asked, takes alpha from the brightness of a companion file. Sounds go to a factory
 * when one is set, as memory for archive entries and as a path otherwise; without a factory they
 * need an open sound device. The last test covers who deletes a factory.
 */
#include "graphics/resources/resource_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/pixels/mask_bitmap.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_factory.h"
#include "sound_input/sound/static_sound.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/gca/archive_writer.h"

namespace {

uint32_t Brightness(uint32_t r, uint32_t g, uint32_t b) {
    // The weights add up to 256, so white stays 255 after the shift. For (200, 100, 50) the sum is
    // 15400 + 15000 + 1450 = 31850, and 31850 >> 8 is 124.
    return (77 * r + 150 * g + 29 * b) >> 8;
}

// A 24-bit PNG whose every pixel is (r, g, b).
std::string FlatPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        // Three bytes for each pixel, in the order red, green, blue.
        for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
        spec.rows.push_back(row);
    }
    return fixtures::MakePng(spec);
}

// A resource manager with the game's picture and archive filters over a temporary base folder.
class ResourceManagerTest : public testing::Test {
  protected:
    void SetUp() override {
        manager_.AddFilter(std::make_unique<TBmpFilter>());
        manager_.AddFilter(std::make_unique<TArgbFilter>());
        manager_.AddFilter(std::make_unique<TGcaFilter>(2));
        manager_.AddFilter(std::make_unique<TPngFilter>());
        manager_.SetBaseFolder(folder_.Win());
    }

    // Declared before the manager and so destroyed after it: the folder is still there while the
    // manager shuts down.
    TempFolder folder_;
    TResourceManager manager_;
};

TEST(AlphaCompanionNames, LetterAInsertedBeforeTheLastDot) {
    // The search for the last dot does not stop at a backslash, so a dot in a folder name counts
    // when the file name has none. Without any dot the letter goes at the end, which turns an
    // empty name into "a".
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"bg\\title.png", u"bg\\titlea.png"},
        {u"bg\\title", u"bg\\titlea"},
        {u"old.set\\pic", u"olda.set\\pic"},
        {u"a.b.c", u"a.ba.c"},
        {u"", u"a"},
    };
    for (const auto& [name, companion] : cases) EXPECT_EQ(AlphaCompanionName(name), companion);
}

TEST_F(ResourceManagerTest, IsTheProcessResourceManager) {
    // The fixture never registers its manager explicitly, yet the global accessor has to return
    // it.
    EXPECT_EQ(GetResourceManager(), &manager_);
}

TEST_F(ResourceManagerTest, CompanionBrightnessBecomesAlpha) {
    folder_.WriteHost("data/ch.png", FlatPng(3, 2, 10, 20, 30));
    folder_.WriteHost("data/cha.png", FlatPng(3, 2, 200, 100, 50));
    const uint32_t alpha = Brightness(200, 100, 50);

    auto picture = manager_.LoadPictureWithMask(u"data\\ch.png", true);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->HasAlpha());
    // The companion's brightness is 124, or 0x7C, so the expected pixel is 0x7C0A141E: alpha from
    // the companion, colour untouched.
    EXPECT_EQ(picture->GetPixel(2, 1), alpha << 24 | 0x0A141Eu);

    // The transparency form completes the picture the same way.
    auto keyed = manager_.LoadPictureWithMask(u"data\\ch.png", TTransparency{}, true);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->GetPixel(0, 0), alpha << 24 | 0x0A141Eu);

    // Without the request the companion is not read.
    auto plain = manager_.LoadPictureWithMask(u"data\\ch.png", false);
    ASSERT_TRUE(plain);
    // The companion file is still in the folder, so only the false argument keeps the picture
    // opaque.
    EXPECT_FALSE(plain->HasAlpha());
    EXPECT_EQ(plain->GetPixel(0, 0), 0xFF0A141Eu);
}

TEST_F(ResourceManagerTest, MissingCompanionLeavesThePictureOpaque) {
    folder_.WriteHost("data/solo.png", FlatPng(2, 2, 1, 2, 3));
    // A companion was asked for but does not exist. That is no error: the picture still loads,
    // with alpha 255.
    auto picture = manager_.LoadPictureWithMask(u"data\\solo.png", true);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->HasAlpha());
    EXPECT_EQ(picture->GetPixel(1, 1), 0xFF010203u);
}

TEST_F(ResourceManagerTest, PictureWithAlphaOfItsOwnIgnoresItsCompanion) {
    std::string pixels;
    // Each pixel already carries alpha 0x40, and is stored low byte first as 33 22 11 40.
    for (int i = 0; i < 4; ++i) AppendLe32(pixels, 0x40112233);
    folder_.WriteHost("data/argb.argb", fixtures::MakeArgb(2, 2, pixels));
    // A white companion would make every pixel opaque.
    folder_.WriteHost("data/argba.argb", FlatPng(2, 2, 255, 255, 255));

    // Runs both overloads, since each of them has to notice the picture's own alpha.
    for (bool keyedForm : {false, true}) {
        auto picture = keyedForm ? manager_.LoadPictureWithMask(u"data\\argb.argb", TTransparency{}, true)
                                 : manager_.LoadPictureWithMask(u"data\\argb.argb", true);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->HasAlpha());
        EXPECT_EQ(picture->GetPixel(1, 0), 0x40112233u);
    }
}

TEST_F(ResourceManagerTest, CompanionOfANameWhoseOnlyDotIsInAFolder) {
    folder_.WriteHost("old.set/pic", FlatPng(1, 1, 9, 9, 9));
    // The companion sits in another folder, because the letter is inserted before the dot in
    // "old.set". Neither file has an extension, so the picture must load without help from one.
    folder_.WriteHost("olda.set/pic", FlatPng(1, 1, 0, 0, 0));
    auto picture = manager_.LoadPictureWithMask(u"old.set\\pic", true);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->HasAlpha());
    // A black companion has brightness 0 and makes the pixel fully transparent, but its colour
    // 0x090909 is kept.
    EXPECT_EQ(picture->GetPixel(0, 0), 0x00090909u);
}

TEST_F(ResourceManagerTest, TransparencyOptionsApplyInTheConversion) {
    folder_.WriteHost("key.png", FlatPng(2, 1, 0, 0, 255));
    TTransparency blue;
    blue.TransFlag = TTransparency::kColour;
    blue.TransColor = 0x00FF0000;  // Win32 order: blue
    auto picture = manager_.LoadPictureWithMask(u"key.png", blue, false);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->HasColorKey());
    // A pixel that matches the key becomes 0 in all four channels, so neither its blue nor its
    // opaque alpha remains.
    EXPECT_EQ(picture->GetPixel(0, 0), 0u);
}

TEST_F(ResourceManagerTest, MissingPicturesAndMasksAnswerNull) {
    // Both picture overloads and the mask loader report a missing file with a null result.
    EXPECT_FALSE(manager_.LoadPictureWithMask(u"none.png", true));
    EXPECT_FALSE(manager_.LoadPictureWithMask(u"none.png", TTransparency{}, true));
    EXPECT_FALSE(manager_.LoadMask(u"none.png"));
}

TEST_F(ResourceManagerTest, MaskTakesThePictureBrightness) {
    folder_.WriteHost("mask.png", fixtures::MakePng(fixtures::PatternPng(5, 3)));
    auto mask = manager_.LoadMask(u"mask.png");
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->Width(), 5);
    ASSERT_EQ(mask->Height(), 3);
    // The pattern's colour depends on the position, so swapped coordinates or a wrong row step
    // would show up as well as a wrong formula.
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(mask->At(static_cast<int32_t>(x), static_cast<int32_t>(y)),
                      Brightness(fixtures::PatternRed(x, y), fixtures::PatternGreen(x, y),
                                 fixtures::PatternBlue(x, y)))
                << x << "," << y;
        }
    }
}

// A picture too large for a canvas: a 1-bit picture of 2^20 x 512 pixels (64 MiB of rows) whose
// canvas would need 2 GiB.
class OversizedPictureManager : public TResourceManager {
  public:
    // Supplies the picture directly and ignores the name, so no file is needed to reach the
    // conversion step.
    std::unique_ptr<TDib> PictureToDib(std::u16string_view /*name*/) override {
        auto dib = std::make_unique<TDib>();
        // As a canvas this would take 2^20 * 512 * 4 = 2^31 bytes, one more than a signed 32-bit
        // size can hold.
        if (!dib->Create(1 << 20, 512, 1)) return nullptr;
        return dib;
    }
};

TEST(ResourceManagerConversion, FailedCanvasConversionAnswersNull) {
    OversizedPictureManager manager;
    // Here the picture itself is available and the canvas made from it is what fails; the caller
    // gets null from both overloads.
    EXPECT_FALSE(manager.LoadPictureWithMask(u"huge.bmp", false));
    EXPECT_FALSE(manager.LoadPictureWithMask(u"huge.bmp", TTransparency{}, false));
}

// ---- sounds ----

struct FactoryLog {
    std::vector<std::u16string> files;
    std::vector<std::string> memories;
    // Raised by the factory's destructor. The count is kept outside the factory, so it can be read
    // after the factory is gone.
    int deleted = 0;
};

// Records what it is asked to open and answers an (unopened) sound object for every request.
class RecordingSoundFactory : public TSoundFactoryBase {
  public:
    explicit RecordingSoundFactory(FactoryLog& log) : log_(log) {}
    ~RecordingSoundFactory() override { ++log_.deleted; }

    std::unique_ptr<TStaticSound> OpenFile(std::u16string_view name) override {
        log_.files.emplace_back(name);
        // The object is not opened, but it is not null either, so OpenSound counts the request as
        // a success.
        return std::make_unique<TStaticSound>();
    }
    std::unique_ptr<TStaticSound> OpenMemory(const uint8_t* data, uint32_t size) override {
        // Copies the bytes with their explicit length, so zero bytes are kept and the log does not
        // depend on the caller's buffer.
        log_.memories.emplace_back(reinterpret_cast<const char*>(data), size);
        return std::make_unique<TStaticSound>();
    }

  private:
    FactoryLog& log_;
};

// An archive holding `wave` as se\hit.wav.
std::string SoundArchive(const std::string& wave = "RIFF-entry-bytes") {
    archive_writer::GcaOptions options;
    options.extendedRecord = true;
    // The default content is not a playable wave. It only has to be recognisable when the factory
    // logs it.
    const auto bytes = archive_writer::WriteGca(
        {{"se\\hit.wav", std::vector<uint8_t>(wave.begin(), wave.end()), 0, 0}}, options);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ResourceManagerTest, SoundsOpenThroughTheFactory) {
    folder_.WriteHost("sound.gca", SoundArchive());
    // The same inner name exists in the archive and on disk with different bytes, so the log shows
    // which of the two was opened.
    folder_.WriteHost("se/hit.wav", "plain-file-bytes");
    FactoryLog log;
    manager_.SetSoundFactory(new RecordingSoundFactory(log), true);

    EXPECT_TRUE(manager_.OpenSound(u"sound.gca\\se\\hit.wav"));
    EXPECT_TRUE(manager_.OpenSound(u"se\\hit.wav"));
    // A name that leads nowhere goes to the factory as its resolved path; the factory decides.
    EXPECT_TRUE(manager_.OpenSound(u"se\\none.wav"));

    // Only the archive entry arrives as memory, already unpacked. The two plain names arrive as
    // full paths under the base folder, in the order of the calls.
    ASSERT_EQ(log.memories.size(), 1u);
    EXPECT_EQ(log.memories[0], "RIFF-entry-bytes");
    ASSERT_EQ(log.files.size(), 2u);
    EXPECT_EQ(log.files[0], folder_.Win(u"se\\hit.wav"));
    EXPECT_EQ(log.files[1], folder_.Win(u"se\\none.wav"));
}

TEST_F(ResourceManagerTest, WithoutAFactoryNoSoundOpensWithoutADevice) {
    folder_.WriteHost("sound.gca", SoundArchive());
    folder_.WriteHost("se/hit.wav", "plain-file-bytes");
    EXPECT_EQ(manager_.GetSoundFactory(), nullptr);
    // Archive entry, existing file and missing file all give null here, because there is neither a
    // factory nor a sound device to open them.
    EXPECT_FALSE(manager_.OpenSound(u"sound.gca\\se\\hit.wav"));
    EXPECT_FALSE(manager_.OpenSound(u"se\\hit.wav"));
    EXPECT_FALSE(manager_.OpenSound(u"se\\none.wav"));
}

// A headless sound output for the life of the object.
class HeadlessSoundDevice {
  public:
    // Selects the headless output before creating the device. Constructors cannot use ASSERT
    // macros, so the result is stored and the test checks it through Created().
    HeadlessSoundDevice() {
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        created_ = TSoundDevice::Create(nullptr, nullptr, 44100, 16, true) == 0 && TSoundDevice::GetOutput();
    }
    ~HeadlessSoundDevice() {
        // Undoes the constructor's work: the device is asked to shut down while the headless
        // output is still selected, and automatic selection returns last.
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
    }
    bool Created() const { return created_; }

  private:
    bool created_ = false;
};

TEST_F(ResourceManagerTest, WithoutAFactoryAStaticSoundOfEightVoicesOpens) {
    // Declared before the sounds, so it outlives every one opened in this test.
    HeadlessSoundDevice device;
    ASSERT_TRUE(device.Created());
    // 441 frames at 44100 per second make 10 ms of sound in two channels.
    const std::string wave = fixtures::PcmWave(fixtures::Ramp(441, 2), 2, 44100);
    folder_.WriteHost("sound.gca", SoundArchive(wave));
    folder_.WriteHost("se/hit.wav", wave);
    ASSERT_EQ(manager_.GetSoundFactory(), nullptr);

    struct Case {
        std::u16string name;
        int32_t kind;
        std::u16string soundName;
    };
    // A sound from an archive is opened from memory and has no name of its own, while one from a
    // file keeps its full path.
    const Case cases[] = {
        {u"sound.gca\\se\\hit.wav", TStaticSound::kSourceMemory, u""},
        {u"se\\hit.wav", TStaticSound::kSourceFile, folder_.Win(u"se\\hit.wav")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TStaticSound> sound = manager_.OpenSound(c.name, 1);
        ASSERT_TRUE(sound);
        const TStaticSound& opened = *sound;
        EXPECT_EQ(typeid(opened), typeid(TStaticSound));
        EXPECT_EQ(sound->GetSourceKind(), c.kind);
        EXPECT_EQ(sound->GetName(), c.soundName);
        EXPECT_EQ(sound->GetVoicesWanted(), 8);
        EXPECT_EQ(sound->GetOpenCount(), 8);
        // Each frame takes 4 bytes, two channels of 16 bits, so the length is 1764 bytes.
        EXPECT_EQ(sound->GetLength(), 441u * 4);
    }
    // With no factory to pass the decision to, a missing file gives null even though a device is
    // open.
    EXPECT_FALSE(manager_.OpenSound(u"se\\none.wav"));
    // Each sound was destroyed at the end of its loop pass and must have left the device's list by
    // then.
    EXPECT_EQ(TSoundDevice::Get()->GetSoundCount(), 0u);
}

TEST(ResourceManagerFactories, OnlyTheFactoryHeldAtTheEndIsDeletedAndOnlyWhenOwned) {
    FactoryLog firstLog, secondLog, lastLog, borrowedLog;
    // Lives on the stack and is handed over as not owned, so the manager must never delete it.
    RecordingSoundFactory borrowed(borrowedLog);
    // The replaced factories stay the test's to delete; one the manager deleted after all is a
    // failure here, not a double free.
    auto* first = new RecordingSoundFactory(firstLog);
    auto* second = new RecordingSoundFactory(secondLog);
    {
        TResourceManager manager;
        manager.SetSoundFactory(first, true);
        // Setting the factory that is already held must not delete it, or the manager would be
        // left with a dangling pointer.
        manager.SetSoundFactory(first, true);  // the same one again
        // Replacing a factory does not delete the previous one, even though it was passed as
        // owned. Whoever replaces it has to keep a pointer and delete it.
        manager.SetSoundFactory(second, true);
        EXPECT_EQ(firstLog.deleted, 0);
        manager.SetSoundFactory(&borrowed, false);
        EXPECT_EQ(secondLog.deleted, 0);
        EXPECT_EQ(manager.GetSoundFactory(), &borrowed);
    }
    // The one held at the end was not owned: left to its owner.
    EXPECT_EQ(borrowedLog.deleted, 0);
    EXPECT_EQ(firstLog.deleted, 0);
    EXPECT_EQ(secondLog.deleted, 0);
    // Deletes the factory only if the manager has not done so.
    if (firstLog.deleted == 0) delete first;
    if (secondLog.deleted == 0) delete second;
    {
        TResourceManager manager;
        // Still held and owned when the scope ends, so the manager's destructor deletes it exactly
        // once.
        manager.SetSoundFactory(new RecordingSoundFactory(lastLog), true);
    }
    EXPECT_EQ(lastLog.deleted, 1);
}

}  // namespace
