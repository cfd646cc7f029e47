// The floor of the COLLADA import benchmark: parses a document with pugixml
// as collada-import does and reads every byte of every text, the least a
// reader of the document does. Prints a sum of the bytes.

#include <cstdio>

#include <pugixml.hpp>

namespace
{
struct TextToucher : pugi::xml_tree_walker
{
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        {
            for (const char* c = node.value(); *c != '\0'; ++c)
            {
                sum += static_cast<unsigned char>(*c);
            }
        }
        return true;
    }

    unsigned long long sum = 0;
};
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: collada-floor FILE\n");
        return 1;
    }
    pugi::xml_document document;
    if (!document.load_file(argv[1], pugi::parse_default, pugi::encoding_auto))
    {
        std::fprintf(stderr, "%s: not parsed\n", argv[1]);
        return 1;
    }
    TextToucher toucher;
    document.traverse(toucher);
    std::printf("%llu\n", toucher.sum);
    return 0;
}
