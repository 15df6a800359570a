// The textures of a scene's shape files: one decode per image file whatever
// names it, shared by every shape file of the scene, a pixel budget, and the
// lifetime of the cache. No GL context: images are cut to powers of two only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "foundation/MessageStream.h"
#include "scene/OVXpolygon.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"
#include "support/ImageFiles.h"

namespace {

// Collects the console's lines while it lives.
class Console : public MessageStream {
public:
    Console() : m_previous(consoleStream) { consoleStream = this; }
    ~Console() override { consoleStream = m_previous; }
    void flush() override
    {
        lines.push_back(buffer.cstr());
        buffer = String();
    }
    std::vector<std::string> lines;

private:
    MessageStream* m_previous;
};

// A .3rd square with one TEXTURE face per name.
std::string squareNaming(const std::vector<std::string>& names)
{
    std::string t = "3rd v1 sq { VERTICES 4 -1 -1 0 1 -1 0 1 1 0 -1 1 0 FACES " + std::to_string(names.size());
    for (const std::string& n : names)
        t += "\n4 0 1 2 3 TEXTURE \"" + n + "\"";
    return t + " }\n";
}

// The texture of each face of a loaded shape.
std::vector<OVXtexture*> texturesOf(OVXshape* s)
{
    std::vector<OVXtexture*> out;
    OVXgeometry* g = s ? s->getGeometry() : nullptr;
    for (int k = 0; g && k < g->getPolygonCount(); k++) {
        OVXattribute* a = g->getPolygon(k) ? g->getPolygon(k)->getAttribute() : nullptr;
        out.push_back(a && a->getKind() == OVX_TEXTURE ? static_cast<OVXtexture*>(a) : nullptr);
    }
    return out;
}

// The picture of coordinatePicture with every byte inverted: other pixels,
// the same file size.
Picture invertedPicture(int width, int height)
{
    Picture p = coordinatePicture(width, height);
    for (unsigned char& b : p.rgb)
        b = static_cast<unsigned char>(255 - b);
    return p;
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Rewrites file in place (the same inode) with bytes until its change time
// differs from before's: the file system's clock may be coarse, and a rewrite
// within one of its ticks is indistinguishable by time. With keepTimes, the
// old modification time is put back afterwards, as a copy that keeps times
// does (which moves the change time once more).
void rewriteInPlace(const std::string& file, const Bytes& bytes, const struct stat& before, bool keepTimes)
{
    struct stat now;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fclose(f), 0);
        if (keepTimes) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
    } while (sameTime(now.st_ctim, before.st_ctim) || (!keepTimes && sameTime(now.st_mtim, before.st_mtim)));
    ASSERT_EQ(now.st_ino, before.st_ino);
    ASSERT_EQ(now.st_size, before.st_size);
    ASSERT_EQ(sameTime(now.st_mtim, before.st_mtim), keepTimes);
}

class TextureCache : public testing::Test {
protected:
    // A scratch .3rd file of a square naming the given images, loaded into scene.
    OVXshape* load(OVXscene& scene, const std::vector<std::string>& names)
    {
        std::string file = dir.write("s" + std::to_string(files++) + ".3rd", text(squareNaming(names)));
        return scene.load(String(file.c_str()), nullptr, 0);
    }
    std::string picture(const std::string& name, int width, int height)
    {
        return dir.write(name, pnm(coordinatePicture(width, height), false, true));
    }

    ScratchDir dir;
    int files = 0;
};

}  // namespace

// The case that once took 1.2 GB: one file named by 100 spellings of its path
// and by links to it is decoded once and held once.
TEST_F(TextureCache, OneFileUnderManyNamesIsDecodedOnce)
{
    ASSERT_EQ(::mkdir(dir.path("d").c_str(), 0700), 0);
    std::string file = picture("d/x.ppm", 8, 4);
    ASSERT_EQ(::link(file.c_str(), dir.path("d/hard.ppm").c_str()), 0);
    ASSERT_EQ(::symlink("x.ppm", dir.path("d/soft.ppm").c_str()), 0);
    ASSERT_EQ(::symlink("d", dir.path("linked").c_str()), 0);
    std::vector<std::string> names;
    for (int k = 0; k < 100; k++) {
        std::string n = dir.path("d/");
        for (int j = 0; j < k; j++)
            n += "./";
        names.push_back(n + "x.ppm");
    }
    names.push_back(dir.path("d/hard.ppm"));
    names.push_back(dir.path("d/soft.ppm"));
    names.push_back(dir.path("linked/../d/x.ppm"));
    OVXscene scene(nullptr);
    std::vector<OVXtexture*> t = texturesOf(load(scene, names));
    ASSERT_EQ(t.size(), names.size());
    for (std::size_t k = 0; k < t.size(); k++)
        EXPECT_EQ(t[k], t[0]) << names[k];
    ASSERT_NE(t[0], nullptr);
    EXPECT_EQ(t[0]->getImage()->getWidth(), 8);
    EXPECT_EQ(t[0]->getFileName(), String(names[0].c_str()));  // the first name met
    const auto& cache = scene.getTextureCache();
    EXPECT_EQ(cache->decodes(), 1);
    EXPECT_EQ(cache->pixels(), 8 * 4);
    EXPECT_EQ(cache->size(), 1);
}

// The name still chooses the reader: a link named .pgm to the same file is
// read as a grey PGM (a P6 file then gives the empty image) and shares nothing
// with the faces that read it as PPM. A file rewritten since is read again.
TEST_F(TextureCache, TheNameChoosesTheReaderAndARewrittenFileIsReadAgain)
{
    std::string file = picture("x.ppm", 8, 4);
    ASSERT_EQ(::symlink(file.c_str(), dir.path("grey.pgm").c_str()), 0);
    OVXscene scene(nullptr);
    std::vector<OVXtexture*> t = texturesOf(load(scene, {file, dir.path("grey.pgm")}));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[0], t[1]);
    EXPECT_EQ(t[0]->getImage()->getWidth(), 8);
    EXPECT_EQ(t[1]->getImage()->getWidth(), 0);

    FILE* f = std::fopen(file.c_str(), "wb");  // the same inode, other content
    ASSERT_NE(f, nullptr);
    Bytes small = pnm(coordinatePicture(2, 2), false, true);
    std::fwrite(small.data(), 1, small.size(), f);
    std::fclose(f);
    std::vector<OVXtexture*> again = texturesOf(load(scene, {file}));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], t[0]);
    EXPECT_EQ(again[0]->getImage()->getWidth(), 2);
    EXPECT_EQ(t[0]->getImage()->getWidth(), 8) << "the first shape keeps what it showed";
}

// Neither the size nor the modification time tells every rewrite: a picture
// rewritten with the same size is read again, also when a copy that keeps
// times put its old modification time back.
TEST_F(TextureCache, ARewriteOfTheSameSizeIsReadAgainAlsoUnderItsOldTime)
{
    for (bool keepTimes : {false, true}) {
        SCOPED_TRACE(keepTimes ? "old modification time put back" : "new modification time");
        std::string file = picture(keepTimes ? "kept.ppm" : "new.ppm", 4, 4);
        OVXscene scene(nullptr);
        OVXtexture* first = texturesOf(load(scene, {file}))[0];
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->getImage()->getPixels()[0], 0);
        struct stat before;
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        rewriteInPlace(file, pnm(invertedPicture(4, 4), false, true), before, keepTimes);
        if (HasFatalFailure())
            return;
        OVXtexture* again = texturesOf(load(scene, {file}))[0];
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, first);
        ASSERT_EQ(again->getImage()->getWidth(), 4);
        EXPECT_EQ(again->getImage()->getPixels()[0], 255) << "the new picture";
        EXPECT_EQ(first->getImage()->getPixels()[0], 0) << "the first shape keeps what it showed";
        EXPECT_EQ(scene.getTextureCache()->decodes(), 2);
    }
}

// What a graph view does for its vertices: every shape file loaded into one
// scene takes its textures from the scene's cache; another scene has its own
// (its textures belong to another GL context).
TEST_F(TextureCache, ShapeFilesOfOneSceneShareAndScenesDoNot)
{
    std::string file = picture("x.ppm", 4, 4);
    std::string spelled = dir.path("./x.ppm");
    OVXscene scene(nullptr), other(nullptr);
    OVXtexture* first = texturesOf(load(scene, {file}))[0];
    OVXtexture* second = texturesOf(load(scene, {spelled}))[0];
    List<OVXobject*> all = scene.loadAll(String(dir.write("all.3rd", text(squareNaming({file}))).c_str()), nullptr, 0);
    ASSERT_EQ(all.count(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(texturesOf(static_cast<OVXshape*>(*all.first()))[0], first);
    EXPECT_EQ(first->getReferenceCount(), 3) << "one per face; the readers have let go";
    EXPECT_EQ(scene.getTextureCache()->decodes(), 1);
    OVXtexture* elsewhere = texturesOf(load(other, {file}))[0];
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(other.getTextureCache()->decodes(), 1);
}

// Past the budget a file is left out with one console line naming it, once
// however many faces, spellings and shape files name it; its faces get an
// empty texture. Textures that go give their pixels back.
TEST_F(TextureCache, TexturesPastTheBudgetAreLeftOutWithOneLine)
{
    std::string a = picture("a.ppm", 8, 8), b = picture("b.ppm", 8, 8), c = picture("c.ppm", 2, 2);
    OVXscene scene(nullptr);
    const auto& cache = scene.getTextureCache();
    cache->setBudget(100);
    Console console;
    OVXshape* first = load(scene, {a, b, dir.path("./b.ppm"), c});
    OVXshape* second = load(scene, {b});
    std::vector<OVXtexture*> t = texturesOf(first);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0]->getImage()->getWidth(), 8);
    EXPECT_EQ(t[1]->getImage()->getWidth(), 0) << "left out";
    EXPECT_EQ(t[2], t[1]);
    EXPECT_EQ(texturesOf(second)[0], t[1]);
    EXPECT_EQ(t[3]->getImage()->getWidth(), 2) << "a smaller one still fits";
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("Texture image '" + b + "' left out: ", 0), 0u) << console.lines[0];
    EXPECT_EQ(cache->pixels(), 64 + 4);
    EXPECT_EQ(cache->decodes(), 3);

    scene.clear();
    EXPECT_EQ(cache->pixels(), 0);
    EXPECT_EQ(cache->size(), 0);
    EXPECT_EQ(texturesOf(load(scene, {b}))[0]->getImage()->getWidth(), 8) << "room again";
    EXPECT_EQ(console.lines.size(), 1u);
}

// The scene frees its cache with itself; a node taken out of the scene keeps
// its textures, and they keep the cache they leave when they go.
TEST_F(TextureCache, TheCacheGoesWithTheSceneAndItsLastTexture)
{
    std::string file = picture("x.ppm", 4, 4);
    auto* scene = new OVXscene(nullptr);
    std::weak_ptr<OVXtextureCache> cache = scene->getTextureCache();
    OVXshape* kept = load(*scene, {file});
    load(*scene, {file});
    ASSERT_EQ(scene->remove(kept), 1);
    delete scene;
    ASSERT_FALSE(cache.expired());
    EXPECT_EQ(cache.lock()->size(), 1);
    EXPECT_EQ(texturesOf(kept)[0]->getImage()->getWidth(), 4);
    delete kept;
    EXPECT_TRUE(cache.expired());

    scene = new OVXscene(nullptr);
    cache = scene->getTextureCache();
    load(*scene, {file});
    delete scene;
    EXPECT_TRUE(cache.expired());
}
