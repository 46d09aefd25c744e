// The text model format: round trips of both vertex layouts, texture-id
// bases, white space, streams holding more, and hostile files.
#include "models/ModelTestSupport.h"

#include "core/Constants.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace text_model_test {

namespace {

using namespace model_test;

class TextModelTest : public ModelTest {
protected:
    // Streams the model through operator<<. A failed stream is reported, but whatever text was
    // produced is still returned, so later comparisons show the damage.
    static std::string Write(const CMeshModel& model)
    {
        std::ostringstream out;
        out << model;
        EXPECT_TRUE(out) << "the writer refused the model";
        return out.str();
    }
    // Load with a null path first sets the texture id base, which GetTextureIdBase reads back,
    // before the text is parsed. The result is the stream's state after operator>>, which is false
    // on any parse failure.
    static bool Read(CMeshModel& model, const std::string& text, DWORD base = 0)
    {
        model.Load(nullptr, base);
        std::istringstream in(text);
        in >> model;
        return static_cast<bool>(in);
    }
};

// A level model with two subsets over four 52-byte vertices.
std::string LevelModelText()
{
    // Header items are format 850 (0x352), 4 vertices, 2 faces, 2 subsets, reserved 9, then
    // position and box. Each vertex line carries position, normal, colour and only two texture
    // pairs.
    return "850\n4\n2\n2\n9\n0 0 0\n0 0 0\n1 1 1\n"
           "0 0 0 0 1 0 4278190335 0.25 0.5 0.75 1\n"
           "1 0 0 0 1 0 4294967295 1 0 0 1\n"
           "1 0 1 0 1 0 16711935 1 1 0.5 0.5\n"
           "0 0 1 0 1 0 0 0 1 0.125 0.0625\n"
           "0 1 2\n0 2 3\n"
           "0\n0 1\n0 3\n1 1 1 1 0 0 0 1 0 0 0 1 0 0 0 1 2  2 3 0  0 0 0 1 0 1\n"
           "1\n1 1\n0 4\n1 1 1 1 0 0 0 1 0 0 0 1 0 0 0 1 2  2 0 4  0 0 0 1 0 1\n";
}

// Reads, writes, reads the output back and writes again, for both the 0x112 and the 0x352 layout.
// The two writes must match exactly, and the counts, box, subsets and raw vertex bytes must
// survive.
TEST_F(TextModelTest, RoundTripsBothVertexLayouts)
{
    AddTextures(8);
    for (const bool level : {false, true}) {
        std::unique_ptr<CMeshModel> model;
        if (level)
            model = std::make_unique<CTwoTextureModel>();
        else
            model = std::make_unique<CTexturedModel>();
        ASSERT_TRUE(Read(*model, level ? LevelModelText() : TwoSubsetModel(1, 2)));
        const std::string written = Write(*model);

        std::unique_ptr<CMeshModel> again;
        if (level)
            again = std::make_unique<CTwoTextureModel>();
        else
            again = std::make_unique<CTexturedModel>();
        ASSERT_TRUE(Read(*again, written));
        EXPECT_EQ(Write(*again), written);
        EXPECT_EQ(again->GetVertexFormat(), level ? 0x352u : 0x112u);
        EXPECT_EQ(again->GetVertexCount(), model->GetVertexCount());
        EXPECT_EQ(again->GetFaceCount(), model->GetFaceCount());
        EXPECT_EQ(again->GetSubsetCount(), 2u);
        EXPECT_EQ(again->GetReserved(), level ? 9u : 5u);
        EXPECT_EQ(again->GetPosition(), model->GetPosition());
        ASSERT_NE(again->GetBox(), nullptr);
        EXPECT_EQ(again->GetBox()->max, model->GetBox()->max);
        for (DWORD i = 0; i < 2; ++i) {
            const CMeshSubset* a = again->GetSubset(i);
            const CMeshSubset* b = model->GetSubset(i);
            EXPECT_EQ(a->attributeId, i);
            EXPECT_EQ(a->faceStart, b->faceStart);
            EXPECT_EQ(a->vertexCount, b->vertexCount);
            // Compared bytewise, so every material float has to come back exactly from its text
            // form.
            EXPECT_EQ(std::memcmp(&a->material, &b->material, sizeof a->material), 0);
            ASSERT_EQ(a->textureCount, b->textureCount);
            // Only the first textureCount ids are compared; slots past them are not part of the
            // format.
            EXPECT_EQ(std::memcmp(a->textureIds, b->textureIds, a->textureCount * sizeof(DWORD)), 0);
        }
        EXPECT_EQ(VertexBytesOf(*again), VertexBytesOf(*model));
    }
}

TEST_F(TextModelTest, LevelVerticesAre52BytesAndTheThirdPairIsNotStored)
{
    CTwoTextureModel level;
    ASSERT_TRUE(Read(level, LevelModelText()));
    ASSERT_EQ(level.GetMesh()->GetFVF(), 0x352u);
    ASSERT_EQ(D3DXGetFVFVertexSize(level.GetMesh()->GetFVF()), 52u);
    BYTE* v = nullptr;
    level.GetMesh()->LockVertexBuffer(0, &v);
    CLevelVertex vertex;
    // Copies the first 52-byte vertex out of the locked buffer into the level vertex struct.
    std::memcpy(&vertex, v, 52);
    EXPECT_EQ(vertex.colour, 4278190335u);
    EXPECT_EQ(vertex.uv0, D3DXVECTOR2(0.25f, 0.5f));
    EXPECT_EQ(vertex.uv1, D3DXVECTOR2(0.75f, 1.0f));
    EXPECT_EQ(vertex.uv2, D3DXVECTOR2(0, 0)); // not in the file: zero
    // A third pair set in memory is not written.
    const float marker[2] = {123.0f, 456.0f};
    // Offset 44 is the third pair: 24 bytes of position and normal, 4 of colour, then 8 each for
    // the first two pairs.
    std::memcpy(v + 44, marker, 8);
    level.GetMesh()->UnlockVertexBuffer();
    const std::string text = Write(level);
    EXPECT_EQ(text.find("123"), std::string::npos);
    EXPECT_EQ(text.find("456"), std::string::npos);
    // The writer's layout: header, then the first vertex record as the
    // geometry writers lay it out, followed by the model's own line break.
    EXPECT_EQ(text.rfind("850\n4\n2\n2\n9\n0 0 0\n\n0 0 0\n 1 1 1\n\n\n0 0 0\n 0 1 0\n 4278190335\n0.25 0.5\n0.75 1\n\n\n", 0),
              0u)
        << text.substr(0, 120);
}

TEST_F(TextModelTest, TextureIdsAreRelativeToTheBase)
{
    // Capacity 255 and nothing loaded: ids only need to fit the table.
    CTexturedModel model;
    // With base 40, the file's id 3 becomes 43, while id 0 stays 0, which still means no texture.
    ASSERT_TRUE(Read(model, TwoSubsetModel(0, 3), 40));
    EXPECT_EQ(model.GetTextureIdBase(), 40u);
    EXPECT_EQ(model.GetSubset(0)->textureIds[0], 0u);
    EXPECT_EQ(model.GetSubset(1)->textureIds[0], 43u);
    const std::string written = Write(model);
    // The writer stores the absolute id 43, not 3, so reading that text back with base 40 adds
    // another 40 and gives 83.
    EXPECT_NE(written.find("\n1 43 "), std::string::npos);
    CTexturedModel again;
    ASSERT_TRUE(Read(again, written, 40));
    EXPECT_EQ(again.GetSubset(1)->textureIds[0], 83u);
    EXPECT_EQ(again.GetSubset(0)->textureIds[0], 0u);
}

TEST_F(TextModelTest, NoSubsetsExtraWhiteSpaceAndMoreTextAfter)
{
    // Header, vertices and faces only; tabs, blank lines and CR LF between items.
    std::string text = TwoSubsetModel();
    // Cuts the text at the first subset record, leaving header, vertices and faces.
    text = text.substr(0, text.find("0\n0 2\n0 4\n"));
    // Turns the subset count 2 into 0 and surrounds it and the reserved 5 with CR LF, a tab and a
    // blank line.
    text.replace(text.find("\n2\n5\n"), 5, "\r\n0\r\n\t5\n\n");
    text += "sentinel 42";
    CTexturedModel model;
    std::istringstream in(text);
    in >> model;
    ASSERT_TRUE(in);
    ASSERT_NE(model.GetMesh(), nullptr);
    EXPECT_EQ(model.GetSubsetCount(), 0u);
    EXPECT_EQ(model.GetFaceCount(), 3u);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "sentinel"); // the stream stops at the next section
    const std::string written = Write(model);
    CTexturedModel again;
    ASSERT_TRUE(Read(again, written));
    EXPECT_EQ(Write(again), written);
}

TEST_F(TextModelTest, ReadingReplacesTheModelKeepingTexturesPerSubset)
{
    CTwoTextureModel level;
    ASSERT_TRUE(Read(level, LevelModelText()));
    ID3DXMesh* first = level.GetMesh();
    // Our own reference keeps the mesh alive; once the second read drops the model's reference,
    // this Release returns 0.
    first->AddRef();
    // A 0x112 model read into the level object: its own format from item 1 on.
    ASSERT_TRUE(Read(level, TwoSubsetModel()));
    EXPECT_EQ(first->Release(), 0u); // the old mesh is gone
    EXPECT_EQ(level.GetVertexFormat(), 0x112u);
    // The vertex format comes from the new file, but the textures-per-subset count stays the level
    // object's 2.
    EXPECT_EQ(level.GetTexturesPerSubset(), 2u);
    EXPECT_EQ(level.GetSubsetCount(), 2u);
}

TEST_F(TextModelTest, HostileModelsFailCleanly)
{
    const std::string good = TwoSubsetModel(0, 2);
    // Replace the first occurrence of `what` in the good model by `with`.
    auto mutate = [&](const std::string& what, const std::string& with) {
        std::string text = good;
        const size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"unknown format", mutate("274\n", "338\n")},
        {"no vertices", mutate("274\n7\n", "274\n0\n")},
        {"70000 vertices", mutate("274\n7\n", "274\n70000\n")},
        {"no faces", mutate("\n7\n3\n", "\n7\n0\n")},
        {"face count beyond the records", mutate("\n7\n3\n", "\n7\n40\n")},
        {"negative subset count", mutate("\n3\n2\n5\n", "\n3\n-2\n5\n")},
        {"reserved beyond 16 bits", mutate("\n2\n5\n", "\n2\n65536\n")},
        {"face index past the vertices", mutate("4 5 6\n", "4 5 7\n")},
        {"face index past 16 bits", mutate("4 5 6\n", "4 5 65536\n")},
        {"face range past the faces", mutate("1\n2 1\n", "1\n2 2\n")},
        {"huge face range", mutate("1\n2 1\n", "1\n4294967295 2\n")},
        {"vertex range past the vertices", mutate("1\n2 1\n4 3\n", "1\n2 1\n4 4\n")},
        {"too many texture slots", mutate(" 4 \n1 2 ", " 4 \n9 2 ")},
        {"texture id past the table", mutate(" 4 \n1 2 ", " 4 \n1 300 ")},
        {"letters in a count", mutate("274\n7\n", "274\nseven\n")},
        {"broken off in the faces", good.substr(0, good.find("4 5 6"))},
        {"broken off in a subset", good.substr(0, good.rfind("3 0 0"))},
    };
    // Every rejected file must leave the model empty: no mesh, subsets or box, one texture per
    // subset, and a Render that issues no draw.
    for (const auto& c : cases) {
        CTexturedModel model;
        EXPECT_FALSE(Read(model, c.text)) << c.what;
        EXPECT_EQ(model.GetMesh(), nullptr) << c.what;
        EXPECT_EQ(model.GetSubsetCount(), 0u) << c.what;
        EXPECT_EQ(model.GetBox(), nullptr) << c.what;
        EXPECT_EQ(model.GetTexturesPerSubset(), 1u) << c.what;
        log().Clear();
        model.Render(nullptr); // harmless
        EXPECT_EQ(log().Count("DrawIndexedPrimitive"), 0u);
    }
    // A base that pushes a file id past the table fails too.
    CTexturedModel based;
    // The good model's largest file id is 2. Base 253 makes it 255 and fails, while base 252 makes
    // it 254 and loads.
    EXPECT_FALSE(Read(based, good, 253));
    EXPECT_TRUE(Read(based, good, 252));
}

TEST_F(TextModelTest, WriterRefusesWhatItCannotWriteWhole)
{
    CTexturedModel empty;
    std::ostringstream out;
    out << empty;
    // An empty model leaves the stream failed and writes no characters at all.
    EXPECT_FALSE(out);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(TextModelTest, LoadAndSaveFiles)
{
    const fs::path dir = texture_test::ScratchDir("text_models");
    CTexturedModel model;
    ASSERT_TRUE(Read(model, TwoSubsetModel(0, 1)));
    const std::string path = (dir / "Model.txt").string();
    // Save must produce the same text as operator<<, compared byte for byte below.
    model.Save(path.c_str());
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, Write(model));

    // Read back through a game path with '\' and another case.
    CTexturedModel loaded;
    loaded.Load((dir.string() + "\\MODEL.TXT").c_str(), 10);
    ASSERT_NE(loaded.GetMesh(), nullptr);
    // Base 10 turns subset 1's file id 1 into 11.
    EXPECT_EQ(loaded.GetSubset(1)->textureIds[0], 11u);
    CTexturedModel missing;
    missing.Load((dir / "none.txt").string().c_str(), 0);
    // A missing file leaves the model without a mesh.
    EXPECT_EQ(missing.GetMesh(), nullptr);
}

} // namespace

}  // namespace text_model_test
