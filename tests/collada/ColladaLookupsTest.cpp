// The document's lookups against the scans they stand for (tests/oracle),
// on seeded random documents whose ids and names repeat, are empty or are
// missing: every lookup must give the very element the scan gives.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ColladaLookups.hpp"
#include "LiteralLookups.hpp"

namespace
{
// Compares DocumentLookups with the plain scans of the literal namespace on 400 generated COLLADA
// texts. DocumentMaker turns a seed into a text with few ids and many gaps, pugixml parses it, and
// the lookups built on the parsed document answer for five ids. Chain walks a first/next pair of
// lookups into a vector, so repeated ids are compared in number and order, and Collector supplies
// the parents for the source lookups. Nodes compare equal only if they are the same node of the
// document, so a twin with equal attributes does not pass.
const char* const kIds[] = {"a", "b", "c", ""};

class DocumentMaker
{
public:
    explicit DocumentMaker(unsigned seed) : random(seed) {}

    std::string Make()
    {
        std::string text = "<COLLADA>";
        // The number is drawn once, in the loop's initialiser, and gives one or two libraries.
        // With two, the scan for GeometryById starts at the first, so an id that stands only in
        // the second must not be found.
        for (unsigned libraries = 1 + Below(2); libraries > 0; --libraries)
        {
            text += Library("library_geometries", "geometry", "<mesh>" + Sources() + "</mesh>");
        }
        text += Library("library_controllers", "controller", "<skin>" + Sources() + "</skin>");
        text += Library("library_animations", "animation", Sources());
        text += "<library_visual_scenes><visual_scene>";
        for (unsigned nodes = Below(6); nodes > 0; --nodes)
        {
            text += "<node" + Attribute("id") + ">";
            for (unsigned children = Below(4); children > 0; --children)
            {
                text += Below(2) == 0 ? "<instance_geometry" + Url() + "/>" : "<node" + Attribute("id") + "/>";
            }
            text += "</node>";
        }
        return text + "</visual_scene></library_visual_scenes></COLLADA>";
    }

private:
    // Gives 0 to n - 1; n must not be 0. The plain remainder keeps a seed's draws the same with
    // every standard library, which std::uniform_int_distribution does not promise.
    unsigned Below(unsigned n) { return static_cast<unsigned>(random() % n); }

    // An attribute of one of the ids, or none.
    std::string Attribute(const char* name)
    {
        const unsigned pick = Below(5);
        return pick == 4 ? "" : std::string(" ") + name + "=\"" + kIds[pick] + "\"";
    }

    std::string Url()
    {
        // Picks 0 to 3 give a fragment, the last of them a bare "#"; 4 gives an empty url and 5 no
        // attribute, so three kinds of empty reference occur.
        const unsigned pick = Below(6);
        return pick == 5 ? "" : pick == 4 ? " url=\"\"" : std::string(" url=\"#") + kIds[pick] + "\"";
    }

    std::string Sources()
    {
        std::string text;
        for (unsigned sources = Below(5); sources > 0; --sources)
        {
            text += "<source" + Attribute("id") + "/>";
        }
        return text;
    }

    // The body is built once by the caller and repeated in each element, whereas Sources() is
    // drawn anew for each. Under a geometry or controller, sources can thus stand both as direct
    // children and one level deeper.
    std::string Library(const char* library, const char* element, const std::string& body)
    {
        std::string text = std::string("<") + library + ">";
        for (unsigned elements = Below(6); elements > 0; --elements)
        {
            text += std::string("<") + element + Attribute("id") + Attribute("name") + ">" + Sources() + body + "</" +
                    element + ">";
        }
        return text + "</" + library + ">";
    }

    std::mt19937 random;
};

// Every element of the document, in document order.
struct Collector : pugi::xml_tree_walker
{
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_element)
        {
            elements.push_back(node);
        }
        return true;
    }

    std::vector<pugi::xml_node> elements;
};

// Following next must come to a null node in the end, or the loop does not stop; a null first
// gives an empty vector.
template <typename Next>
std::vector<pugi::xml_node> Chain(pugi::xml_node first, Next next)
{
    std::vector<pugi::xml_node> chain;
    for (; first; first = next(first))
    {
        chain.push_back(first);
    }
    return chain;
}
}

TEST(ColladaLookups, GiveTheElementsTheScansGive)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        const std::string text = DocumentMaker(seed).Make();
        SCOPED_TRACE(text);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(text.c_str()));
        const DocumentLookups lookups(document);
        EXPECT_EQ(lookups.VisualScene(), document.first_element_by_path("COLLADA/library_visual_scenes/visual_scene"));
        const pugi::xml_node controllers = document.first_element_by_path("COLLADA/library_controllers");
        ASSERT_EQ(lookups.Controllers(), controllers);
        EXPECT_EQ(lookups.Animations(), document.first_element_by_path("COLLADA/library_animations"));
        Collector collector;
        document.traverse(collector);
        const pugi::xml_node geometries = document.first_element_by_path("COLLADA/library_geometries");
        // "missing" is not among kIds, so it asks for an id that nothing in the document bears.
        for (const std::string id : {"a", "b", "c", "", "missing"})
        {
            SCOPED_TRACE("id \"" + id + "\"");
            EXPECT_EQ(lookups.GeometryById(id), literal::FindChildById(geometries, "geometry", id));
            EXPECT_EQ(lookups.GeometryByIdOrName(id), literal::GeometryByIdOrName(document, id));
            EXPECT_EQ(Chain(lookups.Controller(id), [&](const pugi::xml_node& c) { return lookups.NextController(c); }),
                      literal::ChildrenById(controllers, "controller", id));
            std::vector<pugi::xml_node> roots;
            for (const DocumentLookups::SkeletonRoot& root : lookups.SkeletonRoots(id))
            {
                EXPECT_EQ(root.root.parent(), root.topLevelNode);
                roots.push_back(root.root);
            }
            EXPECT_EQ(roots, literal::SkeletonRoots(document, id));
            EXPECT_EQ(lookups.FirstInstanceNamingOrEmpty(id), literal::FirstInstanceNamingOrEmpty(document, id));
            // Elements without sources are asked too: for them both sides must come out empty.
            for (const pugi::xml_node& parent : collector.elements)
            {
                EXPECT_EQ(Chain(lookups.Source(parent, id), [&](const pugi::xml_node& s) { return lookups.NextSource(s); }),
                          literal::ChildrenById(parent, "source", id));
            }
        }
    }
}
