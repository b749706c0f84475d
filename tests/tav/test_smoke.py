import os
import unittest


class ToolsFolder(unittest.TestCase):
    def test_tav_folder_known(self):
        self.assertTrue(os.path.isdir(os.environ["PURSLET_TAV_DIR"]))


if __name__ == "__main__":
    unittest.main()
