// Linked with every object file of the logic libraries and Qt Core, Network and
// Sql only: it builds when none of them needs the GUI.
int main()
{
    return 0;
}
