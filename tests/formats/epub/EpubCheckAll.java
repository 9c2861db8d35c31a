// Checks every EPUB named on the command line in one virtual machine; prints the checker's
// messages and exits with the number of books that failed.
public class EpubCheckAll {
    public static void main(String[] args) {
        int failed = 0;
        for (String f : args) {
            int r = new com.adobe.epubcheck.tool.EpubChecker().run(new String[] {f, "-q"});
            if (r != 0) {
                System.out.println("FAILED " + f);
                failed++;
            }
        }
        System.exit(failed);
    }
}
